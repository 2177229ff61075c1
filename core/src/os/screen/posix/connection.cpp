/*
 * Opens the X connection that the window search and the capture share, and turns the two ways a
 * request can fail into errors.
 */
#include "os/screen/posix/connection.h"

#include <csignal>

#include "base/text.h"
#include "os/process.h"

namespace qvn::os::x11 {

Result<std::shared_ptr<Connection>> Connection::open() {
    const std::string display = env_text("DISPLAY").value_or("");
    if (display.empty()) return fail("there is no display: DISPLAY is not set");

    // XCB writes to its socket in a way that raises this signal when the server has just gone.
    std::signal(SIGPIPE, SIG_IGN);

    auto connection = std::make_shared<Connection>();
    int screen_number = 0;
    // xcb_connect returns an object even when it fails, so the test that follows asks for its
    // error state and not for null.
    connection->handle_.reset(xcb_connect(display.c_str(), &screen_number));
    if (connection->broken()) return fail("cannot open the display {}", text::quoted(display));

    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection->get()));
    for (; screen_number > 0; --screen_number) xcb_screen_next(&screens);
    // The screen lies in the setup data that the connection owns, so the pointer lasts as long as
    // the handle.
    connection->screen_ = screens.data;
    return connection;
}

// XCB gives neither an answer nor an error once the connection has broken, so an empty error means
// that.
std::unexpected<Error> Connection::failure(Reply<xcb_generic_error_t> error) {
    if (!error) return fail("the connection to the display was lost");
    return fail("the display refused request {} with error {}", error->major_code,
                error->error_code);
}

}  // namespace qvn::os::x11

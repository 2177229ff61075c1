#pragma once

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include "base/result.h"

/// The X server, through XCB: unlike Xlib it reports failures as values and never ends the process.
namespace qvn::os::x11 {

struct Free {
    void operator()(void* memory) const { std::free(memory); }
};

template <class T>
using Reply = std::unique_ptr<T, Free>;

class Connection {
public:
    /// Connects to the display that DISPLAY names.
    static Result<std::shared_ptr<Connection>> open();

    xcb_connection_t* get() const { return handle_.get(); }
    const xcb_screen_t& screen() const { return *screen_; }

    /// Whether the server has gone. Every later request fails.
    bool broken() const { return xcb_connection_has_error(get()) != 0; }

    /// Waits for the answer to a request, given the function that reads its kind of answer:
    /// `x.await(xcb_get_geometry_reply, xcb_get_geometry(x.get(), window))`.
    template <class Answer, class Cookie>
    Result<Reply<Answer>> await(Answer* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                                Cookie request) const {
        xcb_generic_error_t* error = nullptr;
        if (Reply<Answer> answer{read(get(), request, &error)}) return answer;
        return failure(Reply<xcb_generic_error_t>(error));
    }

private:
    struct Disconnect {
        void operator()(xcb_connection_t* handle) const { xcb_disconnect(handle); }
    };

    static std::unexpected<Error> failure(Reply<xcb_generic_error_t> error);

    std::unique_ptr<xcb_connection_t, Disconnect> handle_;
    const xcb_screen_t* screen_ = nullptr;
};

}  // namespace qvn::os::x11

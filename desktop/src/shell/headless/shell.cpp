#include "shell/shell.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <fcntl.h>
#include <sys/file.h>

#include "async/task.h"
#include "base/fs.h"

namespace quillvane::shell {
namespace {

using namespace qvn;

constexpr auto kLockFile = "instance.lock";
constexpr auto kStartAtLoginFile = "start-at-login";

void print_line(std::string_view kind, std::string_view text) {
    std::fputs(fmt::format("{}: {}\n", kind, text).c_str(), stdout);
    std::fflush(stdout);
}

/// Prints what a desktop would show. SIGINT and SIGTERM ask it to quit.
class HeadlessShell final : public Shell {
public:
    explicit HeadlessShell(Path folder) : folder_(std::move(folder)) {
        // Whoever reads the output may go away first.
        std::signal(SIGPIPE, SIG_IGN);
    }

    int run(Events events) override {
        events_ = std::move(events);
        await_signal();
        loop_.run();
        return exit_code_;
    }

    void post(std::move_only_function<void()> work) override { asio::post(loop_, std::move(work)); }

    void exit(int code) override {
        post([this, code] {
            exit_code_ = code;
            loop_.stop();
        });
    }

    Result<void> create_tray(TrayOptions) override { return {}; }
    void set_tray_menu(Menu) override {}
    void set_tray_tooltip(std::string_view tooltip) override { print_line("tray", tooltip); }
    void set_tray_icon(std::optional<manifest::RgbaIcon>) override {}

    Result<void> open_window(WindowOptions) override { return {}; }
    void close_window() override {}
    bool has_window() const override { return false; }
    void raise_window() override {}
    void announce_page(std::string_view address) override { print_line("page", address); }

    Result<void> show_notice(std::string_view title, std::string_view body) override {
        print_line("notice", fmt::format("{}: {}", title, body));
        return {};
    }

    Result<void> open_url(std::string_view) override { return fail("there is no browser here"); }

    Result<bool> starts_at_login() const override {
        return fs::is_file(folder_ / kStartAtLoginFile);
    }

    Result<void> set_start_at_login(bool enabled) override {
        if (!enabled) return fs::remove_tree(folder_ / kStartAtLoginFile);
        return fs::write_file(folder_ / kStartAtLoginFile, "");
    }

private:
    void await_signal() {
        signals_.async_wait([this](const boost::system::error_code& failure, int) {
            if (failure) return;
            events_.on_quit();
            await_signal();
        });
    }

    const Path folder_;
    asio::io_context loop_;
    asio::signal_set signals_{loop_, SIGINT, SIGTERM};
    Events events_;
    int exit_code_ = 0;
};

}  // namespace

bool claim_instance(const Settings& settings) {
    if (!fs::create_folders(settings.folder)) return true;
    // Never closed: the lock goes with the process, however that ends.
    const int file = open((settings.folder / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    return file < 0 || flock(file, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

Result<std::unique_ptr<Shell>> build(Settings settings) {
    return std::make_unique<HeadlessShell>(std::move(settings.folder));
}

}  // namespace quillvane::shell

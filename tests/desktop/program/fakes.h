#pragma once

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "async/watch.h"
#include "base/guarded.h"
#include "shell/shell.h"
#include "updater/updater.h"

namespace quillvane::test {

/// Remembers what it was asked. The test's thread is its main thread.
class FakeShell final : public shell::Shell {
public:
    /// One turn of the event loop.
    void run_posted() {
        auto batch = std::exchange(*posted_.lock(), {});
        for (auto& work : batch) work();
    }

    int run(shell::Events) override { throw std::logic_error("the test runs the loop"); }

    void post(std::move_only_function<void()> work) override {
        posted_.lock()->push_back(std::move(work));
    }

    void exit(int code) override {
        post([this, code] { exit_codes.push_back(code); });
    }

    qvn::Result<void> create_tray(shell::TrayOptions options) override {
        TRY(outcome("create_tray"));
        menu = std::move(options.menu);
        pick = std::move(options.on_menu_event);
        return {};
    }

    void set_tray_menu(shell::Menu next) override {
        calls.emplace_back("set_tray_menu");
        menu = std::move(next);
    }

    void set_tray_tooltip(std::string_view text) override {
        calls.emplace_back("set_tray_tooltip");
        tooltip = text;
    }

    void set_tray_icon(std::optional<manifest::RgbaIcon> image) override {
        calls.emplace_back("set_tray_icon");
        badged = image && !std::ranges::equal(image->rgba, manifest::coin_icon().rgba);
    }

    qvn::Result<void> open_window(shell::WindowOptions options) override {
        TRY(outcome("open_window"));
        window = std::move(options);
        has_window_ = true;
        return {};
    }

    void close_window() override { has_window_ = false; }
    bool has_window() const override { return has_window_; }
    void raise_window() override { calls.emplace_back("raise_window"); }
    void announce_page(std::string_view address) override { page = address; }

    qvn::Result<void> show_notice(std::string_view title, std::string_view body) override {
        TRY(outcome("show_notice"));
        notices.push_back(fmt::format("{}: {}", title, body));
        return {};
    }

    qvn::Result<void> open_url(std::string_view address) override {
        TRY(outcome("open_url"));
        browsed.emplace_back(address);
        return {};
    }

    qvn::Result<bool> starts_at_login() const override { return at_login; }

    qvn::Result<void> set_start_at_login(bool enabled) override {
        TRY(outcome("set_start_at_login"));
        at_login = enabled;
        return {};
    }

    std::string refused;  ///< The name of the call that fails.
    std::vector<std::string> calls;

    shell::Menu menu;
    std::function<void(std::string_view id)> pick;
    std::string tooltip;
    bool badged = false;
    shell::WindowOptions window;
    std::string page;
    std::vector<std::string> notices;
    std::vector<std::string> browsed;
    qvn::Result<bool> at_login = false;
    std::vector<int> exit_codes;

private:
    qvn::Result<void> outcome(std::string_view call) {
        calls.emplace_back(call);
        if (call == refused) return qvn::fail("refused");
        return {};
    }

    qvn::Guarded<std::deque<std::move_only_function<void()>>> posted_;
    std::atomic<bool> has_window_ = false;
};

/// Answers from a script, which the test changes only while no call is under way.
class FakeUpdater final : public updater::Updater {
public:
    void offer(std::string version) {
        offered = updater::Update{std::move(version), *qvn::net::Url::parse("https://cdn.test/a")};
    }

    qvn::Task<qvn::Result<std::optional<updater::Update>>> check(
        updater::CheckOptions options) override {
        last_check = std::move(options);
        ++checks;
        co_return offered;
    }

    qvn::Task<qvn::Result<updater::Package>> download(updater::Update,
                                                      qvn::Duration timeout) override {
        download_timeout = timeout;
        ++downloads;
        co_await qvn::async::wait(downloads_end.subscribe().raised());
        co_return package;
    }

    qvn::Result<void> install(const updater::Package& given) override { return on_install(given); }

    void remove_old_downloads() override { ++old_downloads_removals; }

    qvn::Result<std::optional<updater::Update>> offered;
    qvn::Result<updater::Package> package = updater::Package{"installer"};
    qvn::async::WatchSender<bool> downloads_end{true};
    std::function<qvn::Result<void>(const updater::Package&)> on_install;

    updater::CheckOptions last_check;
    qvn::Duration download_timeout{};
    std::atomic<int> checks = 0;
    std::atomic<int> downloads = 0;
    std::atomic<int> old_downloads_removals = 0;
};

}  // namespace quillvane::test

#pragma once

#include <atomic>
#include <memory>

#include "shell/shell.h"
#include "shell/windows/icon.h"
#include "shell/windows/native_window.h"
#include "shell/windows/web_view.h"

namespace quillvane::shell {

/// The frame around the web view. Closing it destroys both, and it can then be opened anew.
class MainWindow final : NativeWindow {
public:
    explicit MainWindow(std::string identifier) : identifier_(std::move(identifier)) {}
    ~MainWindow() override { close(); }

    Result<void> open(WindowOptions options);
    void raise();
    void close();

    /// May be asked from any thread.
    bool is_open() const { return open_; }

private:
    std::optional<LRESULT> on_message(UINT message, WPARAM wparam, LPARAM lparam) override;
    SIZE outer_size(Size inner) const;
    void centre(Size inner);

    const std::string identifier_;
    std::atomic<bool> open_ = false;
    Size min_inner_size_;
    Icon icon_;
    std::shared_ptr<WebView> view_;
};

}  // namespace quillvane::shell

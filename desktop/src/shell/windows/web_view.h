#pragma once

#include <memory>

#include "shell/shell.h"
#include "shell/windows/webview2.h"

namespace quillvane::shell {

/// The WebView2 control that fills a window. The runtime makes it in two steps, each answered
/// later, and the window may be closed at any point between them.
class WebView : public std::enable_shared_from_this<WebView> {
public:
    WebView(HWND parent, WindowOptions options) : parent_(parent), options_(std::move(options)) {}

    /// Begins to make the control. A failure after this has returned goes to `on_failure`.
    Result<void> start(const qvn::Path& user_data_folder);

    /// Must be called before the parent is destroyed. No callback runs after it.
    void close();

    // What the parent passes on. Each does nothing until the control is there.
    void fit_parent();
    void parent_moved();
    void focus();

private:
    Result<void> create_controller(HRESULT outcome, webview2::Environment* environment);
    Result<void> adopt(HRESULT outcome, webview2::Controller* controller);
    Result<void> add_handlers(webview2::View& view);
    void report(const Result<void>& step);

    void on_navigation(webview2::NavigationStartingArgs& navigation) const;
    void on_new_window(webview2::NewWindowRequestedArgs& request) const;
    void on_message(webview2::View& view, webview2::WebMessageReceivedArgs& message) const;

    HWND parent_;  ///< Null once closed.
    const WindowOptions options_;
    webview2::ComPtr<webview2::Environment> environment_;
    webview2::ComPtr<webview2::Controller> controller_;
};

}  // namespace quillvane::shell

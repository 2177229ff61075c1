#include "shell/windows/web_view.h"

#include <objbase.h>

#include "base/scope_exit.h"
#include "base/windows/wide.h"
#include "os/windows/com.h"

// Every handler holds a share of the WebView, and the runtime holds the handlers. `close` breaks
// that circle.

namespace quillvane::shell {
namespace {

using namespace qvn;
using namespace webview2;

template <class Args>
std::optional<std::string> text_of(Args& args, HRESULT (Args::*get)(LPWSTR*)) {
    LPWSTR text = nullptr;
    if (FAILED((args.*get)(&text)) || !text) return std::nullopt;
    const ScopeExit release([text] { CoTaskMemFree(text); });
    return windows::narrow(text);
}

Result<void> creating_view(HRESULT outcome) {
    return context(os::com::check(outcome), "creating the web view");
}

}  // namespace

Result<void> WebView::start(const Path& user_data_folder) {
    const auto completed =
        EnvironmentCompleted::make([self = shared_from_this()](HRESULT outcome, Environment* made) {
            if (self->parent_) self->report(self->create_controller(outcome, made));
        });
    return create_environment(user_data_folder, completed.Get());
}

void WebView::close() {
    parent_ = nullptr;
    if (const auto controller = std::exchange(controller_, nullptr)) controller->Close();
    environment_ = nullptr;
}

void WebView::fit_parent() {
    if (!controller_) return;
    // Told that it is hidden, the runtime slows the page's timers and frees memory.
    const bool minimised = IsIconic(parent_);
    controller_->put_IsVisible(!minimised);
    if (RECT inside{}; !minimised && GetClientRect(parent_, &inside)) {
        controller_->put_Bounds(inside);
    }
}

void WebView::parent_moved() {
    if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void WebView::focus() {
    if (controller_) controller_->MoveFocus(Controller::kProgrammaticFocus);
}

Result<void> WebView::create_controller(HRESULT outcome, Environment* environment) {
    TRY(creating_view(outcome));
    environment_ = environment;
    const auto completed =
        ControllerCompleted::make([self = shared_from_this()](HRESULT result, Controller* made) {
            if (self->parent_) {
                self->report(self->adopt(result, made));
            } else if (made) {
                made->Close();
            }
        });
    return creating_view(environment->CreateCoreWebView2Controller(parent_, completed.Get()));
}

Result<void> WebView::adopt(HRESULT outcome, Controller* controller) {
    TRY(creating_view(outcome));
    controller_ = controller;
    ComPtr<View> view;
    TRY(creating_view(controller->get_CoreWebView2(view.GetAddressOf())));
    // Without its rules the view must load nothing at all.
    TRY(add_handlers(*view.Get()));

    fit_parent();
    if (GetFocus() == parent_) focus();
    return creating_view(view->Navigate(windows::widen(options_.address).c_str()));
}

Result<void> WebView::add_handlers(View& view) {
    const auto self = shared_from_this();
    const auto navigation = NavigationStarting::make(
        [self](View*, NavigationStartingArgs* args) { self->on_navigation(*args); });
    const auto new_window = NewWindowRequested::make(
        [self](View*, NewWindowRequestedArgs* args) { self->on_new_window(*args); });
    const auto message = WebMessageReceived::make(
        [self](View* sender, WebMessageReceivedArgs* args) { self->on_message(*sender, *args); });

    TRY(creating_view(view.add_NavigationStarting(navigation.Get())));
    TRY(creating_view(view.add_NewWindowRequested(new_window.Get())));
    return creating_view(view.add_WebMessageReceived(message.Get()));
}

void WebView::report(const Result<void>& step) {
    if (step || !parent_) return;
    options_.on_failure(step.error());
    PostMessageW(parent_, WM_CLOSE, 0, 0);
}

void WebView::on_navigation(NavigationStartingArgs& navigation) const {
    const auto address = text_of(navigation, &NavigationStartingArgs::get_Uri);
    const bool allowed = parent_ && address && options_.on_navigation(*address);
    if (!allowed) navigation.put_Cancel(TRUE);
}

void WebView::on_new_window(NewWindowRequestedArgs& request) const {
    // Handled, with no window given, opens nothing.
    request.put_Handled(TRUE);
    const auto address = text_of(request, &NewWindowRequestedArgs::get_Uri);
    if (parent_ && address) options_.on_new_window(*address);
}

void WebView::on_message(View& view, WebMessageReceivedArgs& message) const {
    const auto text = text_of(message, &WebMessageReceivedArgs::TryGetWebMessageAsString);
    if (!parent_ || !text) return;
    if (const auto answer = options_.on_message(*text)) {
        view.PostWebMessageAsString(windows::widen(*answer).c_str());
    }
}

}  // namespace quillvane::shell

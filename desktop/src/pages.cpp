#include "pages.h"

#include "base/log.h"
#include "desktop.h"

namespace quillvane::pages {
namespace {

using namespace qvn;

constexpr Logger kLog{"quillvane::pages"};

constexpr std::string_view kWindowLabel = "main";
constexpr shell::Size kInnerSize{520, 720};
constexpr shell::Size kMinInnerSize{420, 520};

constexpr std::string_view kPageHost = "127.0.0.1";
constexpr std::uint16_t kHttpPort = 80;

bool on_navigation(Desktop& desktop, std::uint16_t port, std::string_view address) {
    const auto url = net::Url::parse(address);
    if (!url) return false;
    if (is_local_page(*url, port)) return true;
    open_external(desktop, *url);
    return false;
}

void on_new_window(Desktop& desktop, std::string_view address) {
    if (const auto url = net::Url::parse(address)) open_external(desktop, *url);
}

/// A page calls a command of the shell by posting its name.
std::optional<std::string> on_command(const Desktop& desktop, std::string_view command) {
    const auto allowed = desktop.manifest.access_control.authorize(kWindowLabel, command);
    if (allowed) return std::nullopt;
    return allowed.error().message;
}

void report_no_window(const Error& error) {
    kLog.warn("couldn't open the window: {}", error);
}

shell::WindowOptions window_options(Desktop& desktop) {
    return {
        .address = page_address(desktop.port),
        .title = desktop.manifest.package.name,
        .inner_size = kInnerSize,
        .min_inner_size = kMinInnerSize,
        .icon = desktop.manifest.default_window_icon,
        .on_navigation = std::bind_front(on_navigation, std::ref(desktop), desktop.port),
        .on_new_window = std::bind_front(on_new_window, std::ref(desktop)),
        .on_message = std::bind_front(on_command, std::cref(desktop)),
        .on_failure = report_no_window,
    };
}

}  // namespace

std::string page_address(std::uint16_t port) {
    return fmt::format("http://{}:{}/", kPageHost, port);
}

bool is_local_page(const net::Url& url, std::uint16_t port) {
    return url.scheme() == "http" && url.host() == kPageHost &&
           url.port().value_or(kHttpPort) == port;
}

void open_external(Desktop& desktop, const net::Url& url) {
    const bool loopback = url.host() == kPageHost || url.host() == "localhost";
    const bool for_browser = url.scheme() == "https" || (url.scheme() == "http" && loopback);
    if (!for_browser) return;
    if (const auto opened = desktop.shell.open_url(url.text()); !opened) {
        kLog.warn("couldn't open {} in the browser: {}", url, opened.error());
    }
}

void show_main(Desktop& desktop) {
    if (!desktop.shell.has_window()) {
        const auto opened = desktop.shell.open_window(window_options(desktop));
        if (!opened) return report_no_window(opened.error());
    }
    desktop.shell.raise_window();
}

}  // namespace quillvane::pages

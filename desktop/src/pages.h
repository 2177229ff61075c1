#pragma once

#include <cstdint>
#include <string>

#include "net/url.h"

namespace quillvane {
struct Desktop;
}

/// The main window, which shows the core's local page and no other. For the main thread.
namespace quillvane::pages {

std::string page_address(std::uint16_t port);

/// Whether `url` has the local page's origin. No other name of this machine does.
bool is_local_page(const qvn::net::Url& url, std::uint16_t port);

/// Opens an https address, or an http one on this machine, in the default browser. Any other is
/// dropped without a word.
void open_external(Desktop& desktop, const qvn::net::Url& url);

/// Brings the window to the front, opening it first if need be. A failure is logged.
void show_main(Desktop& desktop);

}  // namespace quillvane::pages

/*
 * Serves the page from files embedded in the program, without reading the disk. The request's
 * path, less its leading slashes, must equal an embedded name; that name's ending then picks the
 * content type, and HTML files also get a content security policy.
 */
#include "app/server/page.h"

#include <algorithm>

#include "base/embedded.h"

namespace qvn::app::server {

extern const EmbeddedFiles kUiFiles;

namespace {

constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; connect-src 'self'; img-src 'self' data:; style-src 'self'; "
    "script-src 'self'; frame-ancestors 'none'";

std::string_view content_type_for(std::string_view name) {
    if (name.ends_with(".html")) return "text/html; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".png")) return "image/png";
    if (name.ends_with(".svg")) return "image/svg+xml";
    // The server also sends nosniff, so browsers will not run a script or apply a style sheet
    // under this type. A new kind of page file needs its own ending above.
    return "application/octet-stream";
}

}  // namespace

Task<net::Reply> static_file(net::IncomingRequest& request) {
    // A path of slashes alone, or an empty one, finds no start and gives index.html; "//app.js"
    // gives "app.js".
    const std::size_t start = request.path.find_first_not_of('/');
    const std::string name = start == std::string::npos ? "index.html" : request.path.substr(start);

    const auto file = std::ranges::find(kUiFiles, name, &EmbeddedFile::name);
    if (file == kUiFiles.end()) co_return net::Reply::text(404, "not found");

    net::Reply reply{.body = file->content};
    reply.headers.set("Content-Type", content_type_for(name));
    if (name.ends_with(".html")) {
        reply.headers.set("Content-Security-Policy", kContentSecurityPolicy);
    }
    co_return reply;
}

}  // namespace qvn::app::server

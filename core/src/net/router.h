#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "async/task.h"
#include "net/http.h"

namespace qvn::net {

/// Why a request's body was not read.
struct BodyError {
    bool too_large = false;
    /// "length limit exceeded" for a body that is too large.
    std::string reason;
};

/// A request as a handler sees it: its head has arrived, and its body waits to be asked for.
struct IncomingRequest {
    std::string method;
    /// As it was sent, up to the query: neither decoded nor normalised.
    std::string path;
    /// The host and port of a target in the absolute form, "http://host:port/path", which a
    /// server must heed over the Host header; none for the usual "/path".
    std::optional<std::string> authority;
    Headers headers;
    /// Reads the body, once, holding at most `limit` bytes.
    std::function<Task<Result<std::string, BodyError>>(std::size_t limit)> read_body;
};

/// A handler's answer. The server adds the length, and leaves the body out for HEAD.
struct Reply {
    std::uint16_t status = 200;
    Headers headers;
    /// A view is sent without a copy; it is for bytes that are built into the program.
    std::variant<std::string, std::string_view> body;

    /// With the content type "text/plain; charset=utf-8".
    static Reply text(std::uint16_t status, std::string body);

    /// With the content type "application/json".
    static Reply json(std::uint16_t status, std::string body);

    std::string_view content() const;
};

/// Called from many tasks at once. It outlives its calls, so it may be a capturing lambda.
using Handler = std::function<Task<Reply>(IncomingRequest&)>;

/// Stands before a handler: answers by itself, or awaits `next` and may change its reply.
using Middleware = std::function<Task<Reply>(IncomingRequest&, const Handler& next)>;

/// Picks a request's handler by its exact path and its method. What serves GET also serves HEAD;
/// a method that a path does not serve gets 405 with an Allow header.
class Router {
public:
    Router& route(std::string method, std::string path, Handler handler);

    /// Serves GET on every path that has no route. Without one those get 404.
    Router& fallback(Handler handler);

    /// Puts `middleware` before every answer, the router's own 404 and 405 included. The one added
    /// last runs first.
    Router& layer(Middleware middleware);

    Task<Reply> answer(IncomingRequest& request) const;

private:
    struct Route {
        std::string method;
        std::string path;
        Handler handler;
    };

    Task<Reply> pass(IncomingRequest& request, std::size_t layers_left) const;
    Task<Reply> dispatch(IncomingRequest& request) const;

    std::vector<Route> routes_;
    Handler fallback_;
    std::vector<Middleware> layers_;
};

}  // namespace qvn::net

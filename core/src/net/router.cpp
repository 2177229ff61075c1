#include "net/router.h"

#include <utility>

namespace qvn::net {
namespace {

bool serves(std::string_view served, std::string_view asked) {
    return served == asked || (served == "GET" && asked == "HEAD");
}

void allow(Reply& refusal, std::string_view method) {
    const std::string_view methods = method == "GET" ? "GET,HEAD" : method;
    const auto earlier = refusal.headers.get("Allow");
    refusal.headers.set("Allow", earlier ? fmt::format("{},{}", *earlier, methods) : methods);
}

}  // namespace

Reply Reply::text(std::uint16_t status, std::string body) {
    return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(body)};
}

Reply Reply::json(std::uint16_t status, std::string body) {
    return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

std::string_view Reply::content() const {
    return std::visit([](const auto& bytes) { return std::string_view(bytes); }, body);
}

Router& Router::route(std::string method, std::string path, Handler handler) {
    routes_.push_back({std::move(method), std::move(path), std::move(handler)});
    return *this;
}

Router& Router::fallback(Handler handler) {
    fallback_ = std::move(handler);
    return *this;
}

Router& Router::layer(Middleware middleware) {
    layers_.push_back(std::move(middleware));
    return *this;
}

Task<Reply> Router::answer(IncomingRequest& request) const {
    return pass(request, layers_.size());
}

Task<Reply> Router::pass(IncomingRequest& request, std::size_t layers_left) const {
    if (layers_left == 0) co_return co_await dispatch(request);
    const Handler next = [&](IncomingRequest& passed) { return pass(passed, layers_left - 1); };
    co_return co_await layers_[layers_left - 1](request, next);
}

Task<Reply> Router::dispatch(IncomingRequest& request) const {
    Reply refusal{.status = 405};
    for (const Route& route : routes_) {
        if (route.path != request.path) continue;
        if (serves(route.method, request.method)) co_return co_await route.handler(request);
        allow(refusal, route.method);
    }
    if (refusal.headers.get("Allow")) co_return refusal;

    if (!fallback_) co_return Reply{.status = 404};
    if (serves("GET", request.method)) co_return co_await fallback_(request);
    allow(refusal, "GET");
    co_return refusal;
}

}  // namespace qvn::net

#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/time.h"
#include "net/url.h"

namespace qvn::net {

struct Header {
    std::string name;
    std::string value;
};

/// The header fields of a message, in order. Names are compared without regard to case.
class Headers {
public:
    Headers() = default;
    Headers(std::initializer_list<Header> fields) : fields_(fields) {}

    /// The first value of that name.
    std::optional<std::string_view> get(std::string_view name) const;

    void add(std::string_view name, std::string_view value);

    /// Replaces every earlier value of that name.
    void set(std::string_view name, std::string_view value);

    void remove(std::string_view name);

    /// Fails for a field that must not be sent. The error names the field and not its value, which
    /// may be a secret.
    Result<void> check() const;

    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

private:
    std::vector<Header> fields_;
};

/// Whether `value` can be sent: it holds no byte below 32 other than a tab, and no byte 127.
bool is_header_value(std::string_view value);

/// Whether `value` holds only tabs and the bytes 32 to 126.
bool is_visible_ascii(std::string_view value);

constexpr bool is_success(std::uint16_t status) {
    return status >= 200 && status <= 299;
}

/// The registered phrase of a status, such as "Not Found".
std::optional<std::string_view> reason_phrase(std::uint16_t status);

/// As in "404 Not Found" and "599 <unknown status code>".
std::string status_text(std::uint16_t status);

/// What the client sends.
struct Request {
    /// "GET", or a method that carries a body.
    std::string method = "GET";
    Url url;
    Headers headers;
    std::string body;
    /// The most bytes of the answer's body that are ever held.
    std::size_t body_cap = 1_MiB;
    /// Leaves the body of an answer outside 200..299 unread, and so empty.
    bool skip_error_body = false;
    /// In place of the client's request timeout.
    std::optional<Duration> timeout;
};

/// What the client received. The status and the headers stand even when the body failed.
struct Response {
    std::uint16_t status = 0;
    Headers headers;
    /// Fails when it broke off, came too slowly or broke the cap: "response exceeds {} bytes", with
    /// the code `std::errc::message_size`.
    Result<std::string> body;
};

}  // namespace qvn::net

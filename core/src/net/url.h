#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qvn::net {

/// An absolute URL, read and written by the WHATWG URL Standard, so that it means to us what it
/// means to a browser. Only the drive-letter rules of "file" URLs are left out.
class Url {
public:
    /// The error is a short reason, such as "relative URL without a base".
    static Result<Url> parse(std::string_view text);

    /// `reference`, absolute or relative, resolved against this URL.
    Result<Url> join(std::string_view reference) const;

    /// In lower case, without the colon.
    const std::string& scheme() const { return scheme_; }

    /// Whether there is a user name or a password that is not empty.
    bool has_credentials() const { return !credentials_.empty(); }

    /// A domain in lower-case ASCII, a dotted-decimal IPv4 address or an IPv6 address in brackets.
    /// Empty when there is none, as in "mailto:" and "data:" URLs.
    std::string_view host() const { return host_ ? *host_ : std::string_view(); }

    /// None when the URL names no port, or its scheme's default.
    std::optional<std::uint16_t> port() const { return port_; }

    /// Percent-encoded, with its dot segments resolved.
    const std::string& path() const { return path_; }

    /// Without the "?" and the "#". A bare mark gives an empty text.
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    /// The host, then ":" and the port when there is one.
    std::string host_and_port() const;

    /// The scheme, "://" and `host_and_port`.
    std::string origin() const;

    std::string text() const;

    /// Adds one level to the path, whatever `segment` holds; "." and ".." add nothing.
    void append_segment(std::string_view segment);

    void set_query(std::string_view query);

    /// Changes among "http", "https", "ws" and "wss". A port that becomes the default is dropped.
    void set_scheme(std::string_view scheme);

    bool operator==(const Url&) const = default;

private:
    Url() = default;

    static Result<Url> read(std::string_view text, const Url* base);
    Result<void> read_absolute(std::string_view text);
    Result<void> read_relative(std::string_view text, const Url& base);
    Result<void> read_authority_and_path(std::string_view text);
    Result<void> read_host_and_port(std::string_view text);
    void read_path(std::string_view text);

    bool is_special() const;
    bool starts_with_slashes(std::string_view text, std::size_t count) const;
    std::string_view slashes() const;

    std::string scheme_;
    std::string credentials_;  ///< "name" or "name:password".
    std::optional<std::string> host_;
    std::optional<std::uint16_t> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace qvn::net

template <>
struct fmt::formatter<qvn::net::Url> : fmt::formatter<std::string_view> {
    auto format(const qvn::net::Url& url, format_context& out) const {
        return formatter<std::string_view>::format(url.text(), out);
    }
};

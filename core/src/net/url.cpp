#include "net/url.h"

#include <algorithm>
#include <limits>

#include "base/text.h"
#include "base/utf8.h"
#include "net/host.h"
#include "net/percent.h"

namespace qvn::net {
namespace {

constexpr auto npos = std::string_view::npos;

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

/// Spaces and control characters are dropped at the ends, tabs and line breaks everywhere.
std::string without_noise(std::string_view text) {
    const auto is_blank = [](unsigned char c) { return c <= ' '; };
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    std::string clean = utf8::lossy(text);
    std::erase_if(clean, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    return clean;
}

/// Ends `text` before the first `mark`, and gives what followed the mark.
std::optional<std::string_view> cut_at(std::string_view& text, char mark) {
    const std::size_t at = text.find(mark);
    if (at == npos) return std::nullopt;
    const std::string_view rest = text.substr(at + 1);
    text = text.substr(0, at);
    return rest;
}

/// Takes the scheme and its colon off the front of `text`, if it starts with one.
std::optional<std::string> take_scheme(std::string_view& text) {
    std::string_view scheme = text;
    const auto rest = cut_at(scheme, ':');
    const auto allowed = [](char c) {
        return text::is_ascii_letter(c) || text::is_ascii_digit(c) || c == '+' || c == '-' ||
               c == '.';
    };
    if (!rest || scheme.empty() || !text::is_ascii_letter(scheme[0])) return std::nullopt;
    if (!std::ranges::all_of(scheme, allowed)) return std::nullopt;
    text = *rest;
    return text::ascii_lower(scheme);
}

std::string encode_credentials(std::string_view name) {
    const std::string_view password = cut_at(name, ':').value_or("");
    std::string encoded = percent::encode(name, percent::kUserInfo);
    if (!password.empty()) encoded += ':' + percent::encode(password, percent::kUserInfo);
    return encoded;
}

Result<std::uint16_t> parse_port(std::string_view digits) {
    const auto port = digits.starts_with('+') ? std::nullopt : text::parse_u64(digits);
    if (!port || *port > std::numeric_limits<std::uint16_t>::max()) {
        return fail("invalid port number");
    }
    return static_cast<std::uint16_t>(*port);
}

bool means_here(std::string_view segment) {
    return segment == "." || text::equal_ignoring_ascii_case(segment, "%2e");
}

bool means_up(std::string_view segment) {
    const std::string lower = text::ascii_lower(segment);
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

void drop_last_segment(std::string& path) {
    if (const std::size_t slash = path.rfind('/'); slash != npos) path.resize(slash);
}

}  // namespace

Result<Url> Url::parse(std::string_view text) {
    return read(text, nullptr);
}

Result<Url> Url::join(std::string_view reference) const {
    return read(reference, this);
}

Result<Url> Url::read(std::string_view text, const Url* base) {
    const std::string clean = without_noise(text);
    std::string_view rest = clean;
    const auto fragment = cut_at(rest, '#');
    const auto query = cut_at(rest, '?');
    const auto scheme = take_scheme(rest);
    if (!scheme && !base) return fail("relative URL without a base");

    Url url;
    url.scheme_ = scheme ? *scheme : base->scheme_;
    // Against an http base, "http:page" is relative as well.
    if (!scheme || (base && url.is_special() && url.scheme_ == base->scheme_)) {
        const bool opaque_base = !base->host_ && !base->path_.starts_with('/');
        if (opaque_base && !clean.starts_with('#')) return fail("the base has no path to follow");
        TRY(url.read_relative(rest, *base));
    } else {
        TRY(url.read_absolute(rest));
    }
    if (query) url.set_query(*query);
    if (fragment) url.fragment_ = percent::encode(*fragment, percent::kFragment);
    return url;
}

/// `text` is what stands between the scheme and the query.
Result<void> Url::read_absolute(std::string_view text) {
    if (default_port(scheme_)) {
        // These schemes always have a host, however many slashes stand before it.
        text.remove_prefix(std::min(text.find_first_not_of(slashes()), text.size()));
        return read_authority_and_path(text);
    }
    if (starts_with_slashes(text, 2)) return read_authority_and_path(text.substr(2));

    if (is_special()) host_ = "";
    if (is_special() || text.starts_with('/')) {
        read_path(text);
    } else {
        path_ = percent::encode(text, percent::kOpaque);
    }
    return {};
}

Result<void> Url::read_relative(std::string_view text, const Url& base) {
    if (starts_with_slashes(text, 2)) return read_absolute(text);

    credentials_ = base.credentials_;
    host_ = base.host_;
    port_ = base.port_;
    if (!starts_with_slashes(text, 1)) path_ = base.path_;
    if (text.empty()) {
        query_ = base.query_;
    } else {
        drop_last_segment(path_);
        read_path(text);
    }
    return {};
}

Result<void> Url::read_authority_and_path(std::string_view text) {
    std::string_view authority = text.substr(0, text.find_first_of(slashes()));
    const std::string_view path = text.substr(authority.size());

    if (scheme_ == "file") {
        host_ = authority.empty() ? "" : TRY(parse_host(authority));
        if (host_ == "localhost") host_ = "";
    } else {
        if (const std::size_t at = authority.rfind('@'); at != npos) {
            credentials_ = encode_credentials(authority.substr(0, at));
            authority.remove_prefix(at + 1);
            if (authority.empty()) return fail("empty host");
        }
        TRY(read_host_and_port(authority));
    }
    if (is_special() || !path.empty()) read_path(path);
    return {};
}

Result<void> Url::read_host_and_port(std::string_view text) {
    const std::size_t colon = text.find(':', text.starts_with('[') ? text.find(']') : 0);
    if (colon == 0) return fail("empty host");
    const std::string_view host = text.substr(0, colon);
    host_ = TRY(is_special() ? parse_host(host) : parse_opaque_host(host));

    if (colon != npos && colon + 1 < text.size()) port_ = TRY(parse_port(text.substr(colon + 1)));
    if (port_ == default_port(scheme_)) port_.reset();
    return {};
}

/// Adds the segments of `text` to the path, following the dot segments among them.
void Url::read_path(std::string_view text) {
    if (starts_with_slashes(text, 1)) text.remove_prefix(1);
    for (;;) {
        const std::size_t slash = text.find_first_of(slashes());
        const std::string_view segment = text.substr(0, slash);
        if (means_up(segment)) drop_last_segment(path_);
        if (!means_up(segment) && !means_here(segment)) {
            path_ += '/' + percent::encode(segment, percent::kPath);
        } else if (slash == npos) {
            path_ += '/';
        }
        if (slash == npos) return;
        text.remove_prefix(slash + 1);
    }
}

bool Url::is_special() const {
    return default_port(scheme_) || scheme_ == "file";
}

std::string_view Url::slashes() const {
    return is_special() ? "/\\" : "/";
}

bool Url::starts_with_slashes(std::string_view text, std::size_t count) const {
    return text.size() >= count && text.find_first_not_of(slashes()) >= count;
}

std::string Url::host_and_port() const {
    return port_ ? fmt::format("{}:{}", host(), *port_) : std::string(host());
}

std::string Url::origin() const {
    return fmt::format("{}://{}", scheme_, host_and_port());
}

std::string Url::text() const {
    std::string text = scheme_ + ':';
    if (host_) {
        text += "//";
        if (has_credentials()) text += credentials_ + '@';
        text += host_and_port();
    } else if (path_.starts_with("//")) {
        text += "/.";  // Or the path's first segment would be read back as a host.
    }
    text += path_;
    if (query_) text += '?' + *query_;
    if (fragment_) text += '#' + *fragment_;
    return text;
}

void Url::append_segment(std::string_view segment) {
    if (segment == "." || segment == "..") return;
    if (path_ != "/") path_ += '/';
    path_ += percent::encode(segment, percent::kSegment);
}

void Url::set_query(std::string_view query) {
    query_ = percent::encode(query, is_special() ? percent::kSpecialQuery : percent::kQuery);
}

void Url::set_scheme(std::string_view scheme) {
    scheme_ = scheme;
    if (port_ == default_port(scheme_)) port_.reset();
}

}  // namespace qvn::net

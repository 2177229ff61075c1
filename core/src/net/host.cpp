#include "net/host.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include <fmt/ranges.h>

#include "base/text.h"
#include "base/utf8.h"
#include "net/percent.h"

namespace qvn::net {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kForbiddenInHosts = "\0\t\n\r #/:<>?@[\\]^|"sv;
constexpr std::size_t kIpv6Pieces = 8;
constexpr std::string_view kAceForm = "xn--";
// What DNS carries, and so what the platform's converter gives: no label of an international name
// in ASCII is longer.
constexpr std::size_t kLongestLabel = 63;
// Nor is a name that DNS carries, 253 bytes and a final dot.
constexpr std::size_t kLongestDomain = 254;
// Every byte of a name's ASCII form comes from one character of its Unicode form, or from the few
// that make one together, as three jamo make a Hangul syllable. At four bytes a character, this
// bound refuses no name whose ASCII form fits, unless it is padded with characters that map to
// nothing; and the converter's time grows with what it is handed.
constexpr std::size_t kLongestUnicodeDomain = 16 * kLongestDomain;

// The parameters of Punycode, the encoding of international labels in ASCII.
constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kLeastThreshold = 1;
constexpr std::uint32_t kMostThreshold = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr char32_t kFirstEncoded = 0x80;
constexpr char32_t kLastCharacter = 0x10FFFF;

using Pieces = std::vector<std::uint16_t>;

template <class Number>
std::optional<Number> parse_digits(std::string_view digits, int base) {
    Number number = 0;
    const auto [stop, error] = std::from_chars(digits.begin(), digits.end(), number, base);
    if (error != std::errc() || stop != digits.end()) return std::nullopt;
    return number;
}

/// A number of an IPv4 address: decimal, octal after "0" or hexadecimal after "0x".
std::optional<std::uint32_t> parse_ipv4_number(std::string_view label) {
    if (label == "0x") return 0;
    if (label.starts_with("0x")) return parse_digits<std::uint32_t>(label.substr(2), 16);
    return parse_digits<std::uint32_t>(label, label.starts_with('0') ? 8 : 10);
}

std::vector<std::string_view> labels_of(std::string_view domain) {
    if (domain.ends_with('.')) domain.remove_suffix(1);
    return text::split(domain, '.');
}

/// Without splitting the others off, which would cost as much as the domain is long.
std::string_view last_label(std::string_view domain) {
    if (domain.ends_with('.')) domain.remove_suffix(1);
    return domain.substr(domain.rfind('.') + 1);
}

bool ends_in_a_number(std::string_view domain) {
    const std::string_view last = last_label(domain);
    if (last.starts_with("0x")) return last.find_first_not_of("0123456789abcdef", 2) == last.npos;
    return !last.empty() && std::ranges::all_of(last, text::is_ascii_digit);
}

/// Up to four numbers, of which the last fills the bytes that are left: "127.1" is 127.0.0.1.
std::optional<std::uint32_t> parse_ipv4(std::string_view domain) {
    const auto labels = labels_of(domain);
    if (labels.size() > 4) return std::nullopt;
    std::uint64_t address = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::size_t bits = i + 1 < labels.size() ? 8 : 8 * (4 - i);
        const auto number = parse_ipv4_number(labels[i]);
        if (!number || std::uint64_t{*number} >> bits != 0) return std::nullopt;
        address = address << bits | *number;
    }
    return static_cast<std::uint32_t>(address);
}

std::string ipv4_text(std::uint32_t address) {
    return fmt::format("{}.{}.{}.{}", address >> 24, address >> 16 & 0xFF, address >> 8 & 0xFF,
                       address & 0xFF);
}

/// The groups on one side of an IPv6 address's "::". The address may end in a dotted-decimal one.
std::optional<Pieces> parse_ipv6_groups(std::string_view side, bool ends_address) {
    Pieces pieces;
    if (side.empty()) return pieces;
    const auto groups = text::split(side, ':');
    for (const std::string_view& group : groups) {
        if (ends_address && &group == &groups.back() && group.contains('.')) {
            const auto address = parse_ipv4(group);
            if (!address || ipv4_text(*address) != group) return std::nullopt;
            pieces.push_back(static_cast<std::uint16_t>(*address >> 16));
            pieces.push_back(static_cast<std::uint16_t>(*address));
        } else {
            const auto piece = parse_digits<std::uint16_t>(group, 16);
            if (!piece || group.size() > 4) return std::nullopt;
            pieces.push_back(*piece);
        }
    }
    return pieces;
}

std::optional<Pieces> parse_ipv6(std::string_view address) {
    const std::size_t gap = address.find("::");
    auto pieces = parse_ipv6_groups(address.substr(0, gap), gap == address.npos);
    if (!pieces) return std::nullopt;
    if (gap == address.npos) return pieces->size() == kIpv6Pieces ? pieces : std::nullopt;

    const auto tail = parse_ipv6_groups(address.substr(gap + 2), true);
    if (!tail || pieces->size() + tail->size() >= kIpv6Pieces) return std::nullopt;
    pieces->resize(kIpv6Pieces - tail->size());
    pieces->insert(pieces->end(), tail->begin(), tail->end());
    return pieces;
}

/// The first of the longest runs of two or more zeros becomes "::".
std::string ipv6_text(std::span<const std::uint16_t> pieces) {
    for (std::size_t length = kIpv6Pieces; length >= 2; --length) {
        const auto run = std::search_n(pieces.begin(), pieces.end(), length, 0);
        if (run == pieces.end()) continue;
        return fmt::format("[{:x}::{:x}]", fmt::join(pieces.begin(), run, ":"),
                           fmt::join(run + length, pieces.end(), ":"));
    }
    return fmt::format("[{:x}]", fmt::join(pieces, ":"));
}

Result<std::string> parse_bracketed(std::string_view host) {
    if (host.ends_with(']')) {
        if (const auto pieces = parse_ipv6(host.substr(1, host.size() - 2))) {
            return ipv6_text(*pieces);
        }
    }
    return fail("invalid IPv6 address");
}

bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](unsigned char c) { return c < 0x80; });
}

bool has_forbidden_character(std::string_view domain) {
    return std::ranges::any_of(domain, [](unsigned char c) {
        return c < ' ' || c == 0x7F || c == '%' || kForbiddenInHosts.contains(static_cast<char>(c));
    });
}

std::optional<std::uint32_t> punycode_digit(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= '0' && c <= '9') return c - '0' + ('z' - 'a' + 1);
    return std::nullopt;
}

std::uint32_t adapt_bias(std::uint32_t delta, std::uint32_t length, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / length;
    std::uint32_t bias = 0;
    for (; delta > (kBase - kLeastThreshold) * kMostThreshold / 2; bias += kBase) {
        delta /= kBase - kLeastThreshold;
    }
    return bias + (kBase - kLeastThreshold + 1) * delta / (delta + kSkew);
}

/// The label that a lower-case Punycode text encodes; none for a text that is not one.
std::optional<std::u32string> decode_punycode(std::string_view text) {
    constexpr std::uint32_t kMost = std::numeric_limits<std::uint32_t>::max();
    std::u32string label;
    const std::size_t delimiter = text.rfind('-');
    if (delimiter != text.npos && delimiter > 0) {
        label.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(delimiter));
        text.remove_prefix(delimiter + 1);
    }
    std::uint32_t next = kFirstEncoded;
    std::uint32_t bias = kInitialBias;
    for (std::uint32_t at = 0; !text.empty(); ++at) {
        const std::uint32_t before = at;
        std::uint32_t weight = 1;
        for (std::uint32_t k = kBase;; k += kBase) {
            const auto digit = text.empty() ? std::nullopt : punycode_digit(text.front());
            if (!digit || *digit > (kMost - at) / weight) return std::nullopt;
            text.remove_prefix(1);
            at += *digit * weight;
            const std::uint32_t threshold =
                std::clamp(k - std::min(k, bias), kLeastThreshold, kMostThreshold);
            if (*digit < threshold) break;
            if (weight > kMost / (kBase - threshold)) return std::nullopt;
            weight *= kBase - threshold;
        }
        const auto length = static_cast<std::uint32_t>(label.size() + 1);
        bias = adapt_bias(at - before, length, before == 0);
        if (at / length > kLastCharacter - next) return std::nullopt;
        next += at / length;
        at %= length;
        if (next > kLastCharacter || (next >= 0xD800 && next <= 0xDFFF)) return std::nullopt;
        label.insert(label.begin() + at, static_cast<char32_t>(next));
    }
    return label;
}

/// Whether each label in the ASCII form of an international one is what its Unicode form becomes,
/// which it is only when it encodes a valid label, and in the one way that counts.
bool has_sound_ace_labels(std::string_view domain) {
    for (const std::string_view label : labels_of(domain)) {
        if (!label.starts_with(kAceForm)) continue;
        // A longer label could never be what its Unicode form becomes, and decoding one costs the
        // square of its length, since each character is inserted among those before it.
        if (label.size() > kLongestLabel) return false;
        const auto decoded = decode_punycode(label.substr(kAceForm.size()));
        if (!decoded || decoded->empty()) return false;
        std::string unicode;
        for (const char32_t c : *decoded) utf8::append(unicode, c);
        if (domain_to_ascii(unicode) != label) return false;
    }
    return true;
}

/// Whether DNS could carry `domain`, or it may be an IPv4 address, whose numbers may have any
/// number of zeros before them.
bool fits_dns(std::string_view domain) {
    if (ends_in_a_number(domain) && std::ranges::count(domain, '.') <= 4) return true;
    return domain.size() < kLongestDomain ||
           (domain.size() == kLongestDomain && domain.ends_with('.'));
}

Result<std::string> parse_domain(std::string_view host) {
    std::optional<std::string> domain = percent::decode(host);
    if (has_forbidden_character(*domain)) return fail("invalid domain character");
    if (!is_ascii(*domain)) {
        if (domain->size() > kLongestUnicodeDomain) return fail("domain name too long");
        domain = utf8::is_valid(*domain) ? domain_to_ascii(*domain) : std::nullopt;
        // Some characters become forbidden ones, as the full-width solidus does.
        if (!domain || has_forbidden_character(*domain)) {
            return fail("invalid international domain name");
        }
    }
    if (domain->empty()) return fail("empty host");
    std::string lower = text::ascii_lower(*domain);
    if (!fits_dns(lower)) return fail("domain name too long");
    if (!has_sound_ace_labels(lower)) return fail("invalid international domain name");
    return lower;
}

}  // namespace

Result<std::string> parse_host(std::string_view text) {
    if (text.starts_with('[')) return parse_bracketed(text);
    std::string domain = TRY(parse_domain(text));
    if (!ends_in_a_number(domain)) return domain;
    const auto address = parse_ipv4(domain);
    if (!address) return fail("invalid IPv4 address");
    return ipv4_text(*address);
}

Result<std::string> parse_opaque_host(std::string_view text) {
    if (text.starts_with('[')) return parse_bracketed(text);
    if (text.find_first_of(kForbiddenInHosts) != text.npos) return fail("invalid domain character");
    return percent::encode(text, percent::kOpaque);
}

bool is_loopback(std::string_view host) {
    return last_label(host) == "localhost" || host == "[::1]" ||
           (host.starts_with("127.") && ends_in_a_number(host));
}

}  // namespace qvn::net

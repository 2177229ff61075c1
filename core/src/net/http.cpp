/*
 * Keeps a message's header fields as a plain list, with the rules for what may be sent in them and
 * the texts for status codes. Adding and setting accept anything; the check tests names as tokens
 * and values byte by byte, so it has to run before the fields are sent. Lookup and removal share
 * one comparison that ignores ASCII case.
 */
#include "net/http.h"

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "net/field_syntax.h"

namespace qvn::net {
namespace {

constexpr std::pair<std::uint16_t, std::string_view> kReasonPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// The result keeps a view of `name`, not a copy, so it must not outlive the text behind it.
auto named(std::string_view name) {
    return
        [name](const Header& field) { return text::equal_ignoring_ascii_case(field.name, name); };
}

}  // namespace

std::optional<std::string_view> Headers::get(std::string_view name) const {
    const auto field = std::ranges::find_if(fields_, named(name));
    if (field == fields_.end()) return std::nullopt;
    // A view into the list, which a later change to the headers may leave dangling.
    return field->value;
}

void Headers::add(std::string_view name, std::string_view value) {
    fields_.push_back({std::string(name), std::string(value)});
}

void Headers::set(std::string_view name, std::string_view value) {
    // Copied first: either may be a view of a field that is about to go.
    Header field{std::string(name), std::string(value)};
    remove(field.name);
    // The new field goes to the end: setting A in the list A, B gives B, A.
    fields_.push_back(std::move(field));
}

// `name` must not view a field of this list, since fields are moved while it is still being
// compared.
void Headers::remove(std::string_view name) {
    std::erase_if(fields_, named(name));
}

Result<void> Headers::check() const {
    for (const auto& [name, value] : fields_) {
        // Quoted because a refused name may hold any byte; the error below can print the name
        // bare, as it has passed as a token.
        if (!is_token(name)) return fail("{} is not a header's name", text::quoted(name));
        if (!is_header_value(value)) return fail("the {} header holds a control character", name);
    }
    return {};
}

bool is_header_value(std::string_view value) {
    // Read as unsigned so that bytes from 128 up pass; as signed chars they would be negative and
    // fail. Refusing CR and LF keeps a value from ending its field early.
    return std::ranges::all_of(value,
                               [](unsigned char c) { return c == '\t' || (c >= 32 && c != 127); });
}

bool is_visible_ascii(std::string_view value) {
    return std::ranges::all_of(value, [](char c) { return c == '\t' || (c >= ' ' && c <= '~'); });
}

std::optional<std::string_view> reason_phrase(std::uint16_t status) {
    for (const auto& [code, phrase] : kReasonPhrases) {
        if (code == status) return phrase;
    }
    return std::nullopt;
}

std::string status_text(std::uint16_t status) {
    // A status missing from the table still gets a text: 306 gives "306 <unknown status code>".
    return fmt::format("{} {}", status, reason_phrase(status).value_or("<unknown status code>"));
}

}  // namespace qvn::net

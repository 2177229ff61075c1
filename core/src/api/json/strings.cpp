#include <charconv>

#include "api/json/parser.h"
#include "base/utf8.h"

namespace qvn::json {
namespace {

constexpr char32_t kFirstLeadingSurrogate = 0xD800;
constexpr char32_t kFirstTrailingSurrogate = 0xDC00;
constexpr char32_t kSurrogatesOfAKind = 0x400;

constexpr bool is_surrogate(char32_t unit, char32_t first_of_kind) {
    return unit >= first_of_kind && unit < first_of_kind + kSurrogatesOfAKind;
}

}  // namespace

char Parser::string_byte() {
    if (at_ == end_) fail("EOF while parsing a string");
    return *at_++;
}

/// The bytes before the next quote or backslash, which is taken as well. Neither byte can be part
/// of a longer character, so the run is checked on its own.
std::string_view Parser::unescaped_run() {
    const char* const start = at_;
    for (;;) {
        const auto byte = static_cast<unsigned char>(string_byte());
        if (byte == '"' || byte == '\\') break;
        if (byte < 0x20) fail(R"(control character (\u0000-\u001F) found while parsing a string)");
    }
    const std::string_view run(start, at_ - 1);
    if (!utf8::is_valid(run)) [[unlikely]]
        fail_on_character(run);
    return run;
}

/// Points at the first byte that no character can hold: a lead byte that starts none, or the byte
/// after a lead that does not continue it, which may be the quote that ends the run.
void Parser::fail_on_character(std::string_view run) const {
    std::size_t at = 0;
    utf8::Character next = utf8::first(run);
    for (; next.valid; next = utf8::first(run.substr(at))) at += next.size;
    const auto lead = static_cast<unsigned char>(run[at]);
    const bool starts_one = lead >= 0xC2 && lead <= 0xF4;
    const char* const fault = run.data() + at + (starts_one ? next.size : 0);
    throw error_at(fault + 1, JsonReadError::Kind::syntax, "invalid unicode code point");
}

/// The UTF-16 unit that the escape after a backslash stands for.
char32_t Parser::escaped_unit() {
    switch (const char letter = string_byte()) {
    case '"':
    case '\\':
    case '/': return letter;
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'u': break;
    default: fail("invalid escape");
    }

    char32_t unit = 0;
    for (int count = 0; count < 4; ++count) {
        const char digit = string_byte();
        if (digit == '"') fail("unexpected end of hex escape");
        unsigned value = 0;
        if (std::from_chars(&digit, &digit + 1, value, 16).ec != std::errc{}) {
            fail("invalid escape");
        }
        unit = unit << 4 | value;
    }
    return unit;
}

char32_t Parser::escaped_character() {
    const char32_t unit = escaped_unit();
    if (is_surrogate(unit, kFirstTrailingSurrogate)) fail("invalid unicode code point");
    if (!is_surrogate(unit, kFirstLeadingSurrogate)) return unit;

    const char32_t trailing = string_byte() == '\\' ? escaped_unit() : 0;
    if (!is_surrogate(trailing, kFirstTrailingSurrogate)) {
        fail("lone leading surrogate in hex escape");
    }
    return 0x10000 + (unit - kFirstLeadingSurrogate) * kSurrogatesOfAKind +
           (trailing - kFirstTrailingSurrogate);
}

/// Takes the string that comes next, checking each of its characters even when it is only passed
/// over. When `decode` asks for it, gives its text, which is good until the next string.
std::string_view Parser::string_text(bool decode) {
    ++at_;
    const std::string_view unescaped = unescaped_run();
    if (at_[-1] == '"') return unescaped;

    if (decode) decoded_ = unescaped;
    do {
        const char32_t escaped = escaped_character();
        const std::string_view run = unescaped_run();
        if (decode) {
            utf8::append(decoded_, escaped);
            decoded_ += run;
        }
    } while (at_[-1] == '\\');
    return decode ? std::string_view(decoded_) : std::string_view();
}

std::string_view Parser::string(Expected expected) {
    if (peek() != '"') refuse_value(expected);
    return string_text(true);
}

void Parser::skip_string() {
    string_text(false);
}

}  // namespace qvn::json

/*
 * Moves a single cursor, `at_`, forward through the text and throws where the text breaks the
 * grammar. `depth_` goes up when a bracket is opened and down in `leave`, whose false result also
 * ends the loops over elements and members. A value can be skipped without recursion, checked as
 * if it were read, or described for a failure message.
 */
#include "api/json/parser.h"

#include <utility>
#include <vector>

#include "base/text.h"

namespace qvn::json {

Parser Parser::replay() const {
    Parser again({begin_, end_}, limits_);
    again.replaying_ = true;
    return again;
}

int Parser::peek_past_space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\t' || *at_ == '\r')) ++at_;
    // The cast keeps the byte 0xFF at 255; as a signed char it would be -1, the same as `kEnd`.
    return at_ == end_ ? kEnd : static_cast<unsigned char>(*at_);
}

bool Parser::take(char byte) {
    if (at_ == end_ || *at_ != byte) return false;
    ++at_;
    return true;
}

void Parser::take_word(std::string_view word) {
    for (const char letter : word) {
        if (!take(letter)) fail_ahead(at_ == end_ ? "EOF while parsing a value" : "expected ident");
    }
}

bool Parser::boolean() {
    const int next = peek();
    if (next != 't' && next != 'f') refuse_value({"a boolean"});
    take_word(next == 't' ? "true" : "false");
    return next == 't';
}

bool Parser::next_member(bool first) {
    if (peek() == '}') return leave();
    // The end of the text is left to the check below, so that it is not reported as a missing
    // comma.
    if (!first && peek() != kEnd) {
        if (!take(',')) fail_ahead("expected `,` or `}`");
        if (peek() == '}') fail_ahead("trailing comma");
    }
    if (peek() == kEnd) fail("EOF while parsing an object");
    if (peek() != '"') fail_ahead("key must be a string");
    return true;
}

std::optional<std::string_view> Parser::next_key(bool first) {
    if (!next_member(first)) return std::nullopt;
    return string();
}

void Parser::colon() {
    if (peek() == kEnd) fail("EOF while parsing an object");
    if (!take(':')) fail_ahead("expected `:`");
}

void Parser::skip_value() {
    std::vector<bool> is_object;  // One bit for each bracket that is open.
    do {
        const int next = peek();
        bool first = next == '[' || next == '{';
        if (first) {
            // `depth_` also counts the brackets already open around this value, so the limit is on
            // the whole nesting.
            if (++depth_ > limits_.skipped_depth) fail_ahead("recursion limit exceeded");
            ++at_;
            is_object.push_back(next == '{');
        } else {
            skip_scalar();
        }
        // Closes as many brackets as end here and stops in front of the next value. In `[[],1]`
        // the inner array closes while `first` is true; the exchange then clears it, because the
        // outer array has had an element and must take the comma.
        while (!is_object.empty() && !next_to_skip(is_object.back(), std::exchange(first, false))) {
            is_object.pop_back();
        }
    } while (!is_object.empty());
}

bool Parser::next_to_skip(bool in_object, bool first) {
    if (!in_object) return next_element(first);
    if (!next_member(first)) return false;
    skip_string();
    colon();
    return true;
}

void Parser::skip_scalar() {
    switch (peek()) {
    case kEnd: fail("EOF while parsing a value");
    case 'n': return take_word("null");
    case 't': return take_word("true");
    case 'f': return take_word("false");
    case '"': return skip_string();
    default:
        if (!number_is_next()) fail_ahead("expected value");
        number_text();
    }
}

void Parser::check_value() {
    // `open` throws at the 128th nested bracket, which bounds this recursion.
    if (open('[')) {
        for (bool first = true; next_element(first); first = false) check_value();
    } else if (open('{')) {
        for (bool first = true; next_key(first); first = false) {
            colon();
            check_value();
        }
    } else if (peek() == '"') {
        string();
    } else if (number_is_next()) {
        number();
    } else {
        skip_scalar();
    }
}

void Parser::finish() {
    if (peek() != kEnd) fail_ahead("trailing characters");
}

// Takes all of a scalar but only the opening bracket of an array or object, so the caller's
// failure is placed just after what was taken. A malformed scalar throws its own syntax failure
// here instead.
std::string Parser::describe_value() {
    if (number_is_next()) return describe(number());
    switch (peek()) {
    case '[': ++at_; return "sequence";
    case '{': ++at_; return "map";
    case '"': return "string " + text::quoted(string());
    case 't':
    case 'f': return fmt::format("boolean `{}`", boolean());
    default: skip_scalar(); return "null";
    }
}

void Parser::refuse_value(Expected expected) {
    refuse(fmt::format("invalid type: {}, expected {}{}", describe_value(), expected.kind,
                       expected.name));
}

void Parser::refuse(std::string message) const {
    throw error_at(at_, JsonReadError::Kind::data, std::move(message));
}

/// The fault is in the last byte that was taken.
void Parser::fail(std::string_view message) const {
    throw error_at(at_, JsonReadError::Kind::syntax, std::string(message));
}

/// The fault is in the byte that comes next.
void Parser::fail_ahead(std::string_view message) const {
    // The column includes the faulty byte, hence the step past it; at the end there is no byte to
    // include.
    throw error_at(at_ == end_ ? at_ : at_ + 1, JsonReadError::Kind::syntax, std::string(message));
}

void Parser::fail_in_array() const {
    fail_ahead(at_ == end_ ? "EOF while parsing a list" : "expected `,` or `]`");
}

void Parser::fail_on_surplus(std::size_t size) {
    if (replaying_) {
        std::size_t found = size;
        // With `size` 2 and `[1,2,3,4]`, `found` goes from 2 to 4, and the message gives length 4
        // where 2 elements were expected.
        for (; next_element(false); ++found) skip_value();
        refuse(fmt::format("invalid length {}, expected {} {} in sequence", found, size,
                           size == 1 ? "element" : "elements"));
    }
    // Takes a comma, so that a bracket right after it is reported as a trailing comma and a
    // further element as trailing characters. At the end of the text this call throws.
    if (peek() == kEnd || peek() == ',') next_element(false);
    fail_ahead(peek() == kEnd ? "EOF while parsing a value" : "trailing characters");
}

/// Lines are counted only now, so that reading does not pay for them.
JsonReadError Parser::error_at(const char* stop, JsonReadError::Kind kind,
                               std::string message) const {
    JsonReadError error{.kind = kind, .message = std::move(message)};
    if (!replaying_) {
        const std::string_view read(begin_, stop);
        const std::size_t last_break = read.rfind('\n');
        error.line = 1 + std::ranges::count(read, '\n');
        // If `ab`, a line break and `cd` were read, the column is 5 - 2 - 1 = 2. Right after a
        // break it is 0.
        error.column = last_break == read.npos ? read.size() : read.size() - last_break - 1;
    }
    return error;
}

}  // namespace qvn::json

/*
 * Reads a JSON number from the parser's position and gives it the narrowest fitting kind:
 * unsigned, negative or floating point. `number_text` checks the grammar and moves `at_`, `number`
 * converts the text, and the `any_` methods apply a range on top. They ask `number_is_next` first,
 * so that another kind of value is refused as such.
 */
#include <charconv>
#include <utility>

#include "api/json/parser.h"
#include "base/text.h"

namespace qvn::json {
namespace {

// The whole text must be used up. For an integer type "1e3" stops at the "e" and gives none, so it
// ends up as the double 1000.
template <class T>
std::optional<T> convert(std::string_view text) {
    T value{};
    const auto [stop, error] = std::from_chars(text.begin(), text.end(), value);
    if (error != std::errc{} || stop != text.end()) return std::nullopt;
    return value;
}

/// Of a number that no double holds: whether it is too close to zero, rather than too large.
bool is_vanishing(std::string_view number) {
    // Compares where the first nonzero digit stands with how far the exponent moves the point.
    // "12e-400" has its point at 2 and that digit at 0; 400 exceeds 2, so it vanishes. "0.001e400"
    // moves 400 places over a gap of 3, so it is too large.
    const std::string_view mantissa = number.substr(0, number.find_first_of("eE"));
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first_digit = mantissa.find_first_of("123456789");
    if (mantissa.size() == number.size()) return first_digit > point;

    std::string_view exponent = number.substr(mantissa.size() + 1);
    const bool negative = exponent.starts_with('-');
    if (negative) exponent.remove_prefix(1);
    const std::uint64_t shift = text::parse_u64(exponent).value_or(UINT64_MAX);
    if (first_digit > point) return negative || shift < first_digit - point;
    return negative && shift > point - first_digit;
}

}  // namespace

bool Parser::number_is_next() {
    const int next = peek();
    return next == '-' || (next >= '0' && next <= '9');
}

void Parser::take_digits() {
    if (at_ == end_) fail("EOF while parsing a value");
    if (!text::is_ascii_digit(*at_)) fail_ahead("invalid number");
    at_ = std::find_if_not(at_, end_, text::is_ascii_digit);
}

// `from_chars` would accept forms that JSON forbids, such as "01", so the grammar is checked here
// first.
std::string_view Parser::number_text() {
    const char* const start = at_;
    take('-');
    if (!take('0')) {
        take_digits();
    } else if (at_ != end_ && text::is_ascii_digit(*at_)) {
        fail_ahead("invalid number");
    }
    if (take('.')) take_digits();
    if (take('e') || take('E')) {
        // At most one sign is taken; in "1e+-5" the minus then fails as a digit.
        if (!take('+')) take('-');
        take_digits();
    }
    return {start, at_};
}

// The order matters: unsigned comes first, so a signed result is always below zero, and
// `any_signed_integer` relies on that.
Parser::Number Parser::number() {
    const std::string_view text = number_text();
    if (const auto value = convert<std::uint64_t>(text)) return *value;
    // Minus zero is no integer.
    if (const auto value = convert<std::int64_t>(text); value && *value < 0) return *value;
    // `from_chars` reports too large and too small alike, hence the check that follows. "-1e-400"
    // becomes minus zero.
    if (const auto value = convert<double>(text)) return *value;
    if (!is_vanishing(text)) fail("number out of range");
    return text.starts_with('-') ? -0.0 : 0.0;
}

std::string Parser::describe(const Number& number) {
    std::string shown = std::visit([](auto value) { return fmt::to_string(value); }, number);
    if (!std::holds_alternative<double>(number)) return fmt::format("integer `{}`", shown);
    // A whole double prints without a point, so 3.0 would otherwise look like an integer.
    if (!shown.contains('.') && !shown.contains('e')) shown += ".0";
    return fmt::format("floating point `{}`", shown);
}

void Parser::refuse_number(const Number& number, std::string_view type) const {
    refuse(fmt::format("invalid {}: {}, expected {}",
                       std::holds_alternative<double>(number) ? "type" : "value", describe(number),
                       type));
}

// Doubles are refused even when whole: 1.0 is an invalid type, while 300 against a `max` of 255 is
// an invalid value.
std::uint64_t Parser::any_unsigned_integer(std::uint64_t max, std::string_view type) {
    if (!number_is_next()) refuse_value({type});
    const Number found = number();
    const auto* const value = std::get_if<std::uint64_t>(&found);
    if (!value || *value > max) refuse_number(found, type);
    return *value;
}

std::int64_t Parser::any_signed_integer() {
    if (!number_is_next()) refuse_value({"i64"});
    const Number found = number();
    if (const auto* const negative = std::get_if<std::int64_t>(&found)) return *negative;
    const auto* const value = std::get_if<std::uint64_t>(&found);
    // Only the upper bound needs a check, as negatives have returned already.
    if (!value || !std::in_range<std::int64_t>(*value)) refuse_number(found, "i64");
    return static_cast<std::int64_t>(*value);
}

}  // namespace qvn::json

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "api/json/digits.h"
#include "api/json/error.h"

namespace qvn::json {

struct Limits {
    /// How deep the text may nest where a value is only skipped, as that of an unknown key is.
    std::size_t skipped_depth = std::numeric_limits<std::size_t>::max();
};

/// What was wanted in place of a value: "{kind}{name}". It is put together only on failure.
struct Expected {
    std::string_view kind;
    std::string_view name;
};

/// A strict pull parser over one whole text. Each operation first passes over white space.
///
/// A failure is thrown as a `JsonReadError`, which keeps checks out of the loops that read millions
/// of values; `read` and `read_with` in read.h turn it into a result.
class Parser {
public:
    static constexpr int kEnd = -1;

    explicit Parser(std::string_view text, Limits limits = {})
        : begin_(text.data()), at_(begin_), end_(begin_ + text.size()), limits_(limits) {}

    /// A parser that goes over the same text again, once it is known to be well-formed. Its
    /// failures have no position, and it can tell by how much an array is too long.
    Parser replay() const;

    /// The next byte, without taking it, or `kEnd`.
    int peek() {
        if (at_ != end_ && *at_ > ' ') [[likely]] {
            return *at_;
        }
        return peek_past_space();
    }

    /// Takes a null if that is what comes next.
    bool take_null() {
        if (peek() != 'n') return false;
        take_word("null");
        return true;
    }

    bool boolean();

    std::uint64_t unsigned_integer(std::uint64_t max, std::string_view type) {
        const digits::Run run = plain_integer();
        if (run.count == 0 || run.value > max) return any_unsigned_integer(max, type);
        at_ += run.count;
        return run.value;
    }

    std::int64_t signed_integer() {
        const digits::Run run = plain_integer();
        if (run.count == 0) return any_signed_integer();
        at_ += run.count;
        return static_cast<std::int64_t>(run.value);
    }

    /// A string, decoded. The view is good until the next string or key is read.
    std::string_view string(Expected expected = {"a string"});

    /// Takes `bracket`, '[' or '{', if that is what comes next.
    bool open(char bracket) {
        if (peek() != bracket) return false;
        if (++depth_ > kMaxDepth) fail_ahead("recursion limit exceeded");
        ++at_;
        return true;
    }

    /// Moves to the array's next element, or else closes the array.
    bool next_element(bool first) {
        const int next = peek();
        if (next == ']') return leave();
        if (!first && next == ',') {
            ++at_;
            if (peek() == ']') fail_ahead("trailing comma");
        } else if (!first || next == kEnd) {
            fail_in_array();
        }
        return true;
    }

    /// Closes an array that may hold no more than the `size` elements that were read.
    void close_array(std::size_t size) {
        if (peek() != ']') fail_on_surplus(size);
        leave();
    }

    /// Takes the object's next key, or else closes the object. `colon` leads on to the value.
    std::optional<std::string_view> next_key(bool first);
    void colon();

    /// Passes over one value, minding only its grammar and that its texts are characters. It needs
    /// no stack, however deep the value.
    void skip_value();

    /// Passes over one value as if it were read: its texts must decode, its numbers fit a double,
    /// and its nesting counts.
    void check_value();

    /// Requires that nothing but white space is left.
    void finish();

    /// Fails because the next value is of another type.
    [[noreturn]] void refuse_value(Expected expected);

    /// Fails because what was just read does not fit the record.
    [[noreturn]] void refuse(std::string message) const;

    /// Room to reserve for a list. Sibling lists, such as the days of each item, tend to be equally
    /// long, so most need one allocation and waste nothing.
    std::size_t likely_list_size() const { return std::min(last_list_size_, kMaxListGuess); }
    void note_list_size(std::size_t size) { last_list_size_ = size; }

private:
    static constexpr std::size_t kMaxDepth = 127;
    static constexpr std::size_t kMaxListGuess = 32;

    using Number = std::variant<std::uint64_t, std::int64_t, double>;

    /// The next value if it is a short run of digits and nothing more; otherwise no digits.
    digits::Run plain_integer() {
        peek();
        if (static_cast<std::size_t>(end_ - at_) < digits::kWindow) return {};
        const digits::Run run = digits::leading(at_);
        if (run.count == digits::kWindow || (*at_ == '0' && run.count > 1)) return {};
        const char after = at_[run.count];
        if (after != ',' && after != ']' && after != '}') return {};
        return run;
    }

    bool leave() {
        ++at_;
        --depth_;
        return false;
    }

    // parser.cpp
    int peek_past_space();
    bool take(char byte);
    void take_word(std::string_view word);
    bool next_member(bool first);
    bool next_to_skip(bool in_object, bool first);
    void skip_scalar();
    std::string describe_value();
    JsonReadError error_at(const char* stop, JsonReadError::Kind kind, std::string message) const;
    [[noreturn]] void fail(std::string_view message) const;
    [[noreturn]] void fail_ahead(std::string_view message) const;
    [[noreturn]] void fail_in_array() const;
    [[noreturn]] void fail_on_surplus(std::size_t size);

    // numbers.cpp
    bool number_is_next();
    std::string_view number_text();
    void take_digits();
    Number number();
    static std::string describe(const Number& number);
    [[noreturn]] void refuse_number(const Number& number, std::string_view type) const;
    std::uint64_t any_unsigned_integer(std::uint64_t max, std::string_view type);
    std::int64_t any_signed_integer();

    // strings.cpp
    char string_byte();
    std::string_view unescaped_run();
    [[noreturn]] void fail_on_character(std::string_view run) const;
    char32_t escaped_unit();
    char32_t escaped_character();
    std::string_view string_text(bool decode);
    void skip_string();

    const char* begin_;
    const char* at_;
    const char* end_;
    Limits limits_;
    std::size_t depth_ = 0;
    std::size_t last_list_size_ = 0;
    bool replaying_ = false;
    std::string decoded_;
};

}  // namespace qvn::json

/*
 * Fills C++ values straight from the text, with the type deciding what is asked of the parser.
 * `read` starts from a value-initialised `T`, `read_value` picks the branch for its type at
 * compile time, and the `read_compound` overloads call it again for each part. Failures travel up
 * as exceptions, gaining keys in `under_key`, until `read_with` turns them into a result. The
 * parser's cursor is shared by all of these, so each must take exactly its own value.
 */
#pragma once

#include <bitset>
#include <string_view>
#include <type_traits>

#include "api/json/parser.h"
#include "api/json/schema.h"
#include "base/result.h"

namespace qvn::json {

/// Reads the parser's next value into `value`, which is as it was constructed.
template <class T>
void read_value(Parser& parser, T& value);

/// Runs `step`, which reads the value of `key`; a failure gains that key in front of its path.
template <class Step>
void under_key(std::string_view key, Step step) {
    // The path grows from the inside out: a failure under `b` inside `a` has the path `b` first
    // and `a.b` once it leaves the outer call. Array positions add nothing to it.
    try {
        step();
    } catch (JsonReadError& error) {
        error.path = fmt::format("{}{}{}", key, error.path.empty() ? "" : ".", error.path);
        throw;
    }
}

template <class T, class Owner, class Value>
void read_field(Parser& parser, T& record, const Field<Owner, Value>& field) {
    under_key(field.key, [&] { read_value(parser, record.*field.member); });
}

/// Reads a record from the members of an object that has just been opened.
template <DescribedRecord T>
void read_members(Parser& parser, T& record) {
    std::bitset<schema<T>.kSize> seen;
    for (bool first = true; const auto key = parser.next_key(first); first = false) {
        bool known = false;
        for_each(schema<T>.fields, [&](const auto& field, std::size_t index) {
            // `known` has to be tested first: once a field has been read, `*key` may view a
            // decoding buffer that its value has overwritten.
            if (known || field.key != *key) return;
            // Thrown before the value is looked at. Only described keys are tracked, so an unknown
            // key may repeat.
            if (seen[index]) parser.refuse(fmt::format("duplicate field `{}`", field.key));
            known = seen[index] = true;
            parser.colon();
            read_field(parser, record, field);
        });
        if (known) continue;
        parser.colon();
        // `*key` is still good if this fails, since skipping a string does not write to the
        // decoding buffer.
        under_key(*key, [&] { parser.skip_value(); });
    }
    // Absence is known only once the object is closed. The first missing field in schema order is
    // the one reported.
    for_each(schema<T>.fields, [&](const auto& field, std::size_t index) {
        if (field.required && !seen[index]) {
            parser.refuse(fmt::format("missing field `{}`", field.key));
        }
    });
}

/// Reads a record from the rest of an open array; `first` tells that no element was read yet.
template <DescribedRecord T>
void read_elements(Parser& parser, T& record, bool first) {
    bool open = true;
    for_each(schema<T>.fields, [&](const auto& field, std::size_t index) {
        // Once the array has closed, `next_element` must not be called again, as it would go on
        // into the text behind the bracket. Given `[1,2]` for three fields, index 2 closes the
        // array: a field that is not required keeps its initial value, and a required one fails
        // with length 2.
        open = open && parser.next_element(first && index == 0);
        if (open) {
            read_field(parser, record, field);
        } else if (field.required) {
            parser.refuse(fmt::format("invalid length {}, expected struct {} with {} elements",
                                      index, schema<T>.name, schema<T>.kSize));
        }
    });
    // If the loop ended early, the closing bracket has already been taken.
    if (open) parser.close_array(schema<T>.kSize);
}

namespace detail {

[[noreturn]] void refuse_as_tuple(Parser& parser, std::size_t size);
[[noreturn]] void refuse_short_tuple(Parser& parser, std::size_t found, std::size_t size);

// Chosen by width alone and used to name the type in failures.
template <std::unsigned_integral T>
constexpr std::string_view kTypeName = sizeof(T) == 1   ? "u8"
                                       : sizeof(T) == 2 ? "u16"
                                       : sizeof(T) == 4 ? "u32"
                                                        : "u64";

template <DescribedRecord T>
void read_compound(Parser& parser, T& record) {
    // `open` takes nothing when the bracket differs, so the forms can be tried in turn.
    if (parser.open('{')) return read_members(parser, record);
    if (parser.open('[')) return read_elements(parser, record, true);
    parser.refuse_value({"struct ", schema<T>.name});
}

template <DescribedTuple T>
void read_compound(Parser& parser, T& tuple) {
    constexpr std::size_t kSize = schema<T>.kSize;
    if (!parser.open('[')) refuse_as_tuple(parser, kSize);
    for_each(schema<T>.members, [&](auto member, std::size_t index) {
        // A false result means that the array closed early, and `index` is then the number of
        // elements read.
        if (!parser.next_element(index == 0)) refuse_short_tuple(parser, index, kSize);
        read_value(parser, tuple.*member);
    });
    parser.close_array(kSize);
}

template <List T>
void read_compound(Parser& parser, T& list) {
    if (!parser.open('[')) parser.refuse_value({"a sequence"});
    list.clear();
    // Emptiness serves as the `first` flag, because `emplace_back` adds the element before it is
    // read.
    while (parser.next_element(list.empty())) {
        // Reserving waits until an element is known to follow, so an empty list reserves nothing.
        if (list.empty()) list.reserve(parser.likely_list_size());
        read_value(parser, list.emplace_back());
    }
    parser.note_list_size(list.size());
}

template <TextMap T>
void read_compound(Parser& parser, T& map) {
    if (!parser.open('{')) parser.refuse_value({"a map"});
    for (bool first = true; const auto next = parser.next_key(first); first = false) {
        // The key is copied because reading the value may overwrite the text that `next` views.
        std::string key(*next);
        typename T::mapped_type value{};
        parser.colon();
        under_key(key, [&] { read_value(parser, value); });
        // The last of several equal keys wins: `{"a":1,"a":2}` leaves 2.
        map.insert_or_assign(std::move(key), std::move(value));
    }
}

template <DescribedEnum T>
T case_named(const Parser& parser, std::string_view text) {
    // Collects the names passed over, so that when none matches the message can list them all.
    std::string known;
    for (const auto& [name, value] : schema<T>.cases) {
        if (name == text) return value;
        known += fmt::format("{}`{}`", known.empty() ? "" : ", ", name);
    }
    parser.refuse(fmt::format("unknown variant `{}`, expected one of {}", text, known));
}

template <DescribedEnum T>
void read_compound(Parser& parser, T& value) {
    if (!parser.open('{')) {
        value = case_named<T>(parser, parser.string({"enum ", schema<T>.name}));
        return;
    }
    const auto key = parser.next_key(true);
    if (!key) parser.refuse("invalid value: map, expected a single key");
    value = case_named<T>(parser, *key);
    parser.colon();
    if (!parser.take_null()) parser.refuse_value({"null"});
    // This call also takes the closing brace; a second key is refused.
    if (parser.next_key(false)) parser.refuse("invalid value: map, expected a single key");
}

}  // namespace detail

template <class T>
void read_value(Parser& parser, T& value) {
    // This branch must come before the unsigned one, because `bool` satisfies
    // `std::unsigned_integral` too.
    if constexpr (std::same_as<T, bool>) {
        value = parser.boolean();
    } else if constexpr (std::same_as<T, std::int64_t>) {
        value = parser.signed_integer();
    } else if constexpr (std::unsigned_integral<T>) {
        // The maximum goes along so that the parser can check the range before the cast: 300 for a
        // `u8` does not pass the quick path, where the cast would cut it to 44.
        value = static_cast<T>(
            parser.unsigned_integer(std::numeric_limits<T>::max(), detail::kTypeName<T>));
    } else if constexpr (std::same_as<T, std::string>) {
        value = parser.string();
    } else if constexpr (Optional<T>) {
        // Null leaves the optional as it was constructed, which is empty.
        if (!parser.take_null()) read_value(parser, value.emplace());
    } else {
        detail::read_compound(parser, value);
    }
}

/// What `take(parser)` makes of the one value in `text`, for the few that no schema describes.
template <class Take>
auto read_with(std::string_view text, Take take, Limits limits = {})
    -> Result<std::invoke_result_t<Take&, Parser&>, JsonReadError> {
    try {
        Parser parser(text, limits);
        auto value = take(parser);
        // Without this, a text such as `1 2` would be accepted for its first value.
        parser.finish();
        // The parser ends with this block, so `value` must not hold a view of a string that it
        // decoded.
        return value;
    } catch (JsonReadError& error) {
        return std::unexpected(std::move(error));
    }
}

/// Reads `text`, which must be exactly one JSON value of `T`'s shape, in one pass and with no
/// document in between. The result owns all its texts.
template <class T>
Result<T, JsonReadError> read(std::string_view text, Limits limits = {}) {
    const auto take = [](Parser& parser) {
        T value{};
        read_value(parser, value);
        return value;
    };
    return read_with(text, take, limits);
}

}  // namespace qvn::json

#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "api/json/schema.h"

namespace qvn::json {

/// Appends `text` in quotes. Only the quote, the backslash and bytes below 0x20 are escaped.
void write_string(std::string& out, std::string_view text);

template <class T>
void write_value(std::string& out, const T& value);

namespace detail {

/// Opens a member or element: a comma goes before all but the first.
inline void separate(std::string& out) {
    if (out.back() != '[' && out.back() != '{') out += ',';
}

template <class T>
void write_element(std::string& out, const T& value) {
    separate(out);
    write_value(out, value);
}

template <class T>
void write_member(std::string& out, std::string_view key, const T& value) {
    if constexpr (Optional<T>) {
        if (!value) return;
    }
    separate(out);
    write_string(out, key);
    out += ':';
    write_value(out, value);
}

template <DescribedRecord T>
void write_compound(std::string& out, const T& record) {
    out += '{';
    for_each(schema<T>.fields, [&](const auto& field, std::size_t) {
        write_member(out, field.key, record.*field.member);
    });
    out += '}';
}

template <TextMap T>
void write_compound(std::string& out, const T& map) {
    out += '{';
    for (const auto& [key, value] : map) write_member(out, key, value);
    out += '}';
}

template <DescribedTuple T>
void write_compound(std::string& out, const T& tuple) {
    out += '[';
    for_each(schema<T>.members,
             [&](auto member, std::size_t) { write_element(out, tuple.*member); });
    out += ']';
}

template <List T>
void write_compound(std::string& out, const T& list) {
    out += '[';
    for (const auto& element : list) write_element(out, element);
    out += ']';
}

}  // namespace detail

template <class T>
void write_value(std::string& out, const T& value) {
    if constexpr (std::same_as<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::integral<T>) {
        const fmt::format_int digits(value);
        out.append(digits.data(), digits.size());
    } else if constexpr (std::same_as<T, std::string>) {
        write_string(out, value);
    } else if constexpr (Optional<T>) {
        if (value) return write_value(out, *value);
        out += "null";
    } else {
        detail::write_compound(out, value);
    }
}

/// `value` as compact JSON, with a record's keys in the order of its description.
template <class T>
std::string write(const T& value) {
    std::string out;
    write_value(out, value);
    return out;
}

}  // namespace qvn::json

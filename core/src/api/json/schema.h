#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace qvn::json {

/// How one of our types looks in JSON. It is described once; `read` and `write` do the rest:
///
///     template <>
///     constexpr auto json::schema<PairPoll> = json::record("PairPoll",
///         json::required("status", &PairPoll::status),
///         json::optional("token", &PairPoll::token));
///
/// Booleans, integers, `std::string`, `std::optional`, `std::vector` and maps keyed by
/// `std::string` need no description. A description in a header has to be `inline`.
template <class T>
constexpr auto schema = nullptr;

template <class Owner, class Value>
struct Field {
    std::string_view key;
    Value Owner::* member;
    bool required;
};

/// A key that must be present.
template <class Owner, class Value>
constexpr Field<Owner, Value> required(std::string_view key, Value Owner::* member) {
    return {key, member, true};
}

/// A key whose member keeps its initial value when it is absent. Null is not a value for it.
template <class Owner, class Value>
constexpr Field<Owner, Value> defaulted(std::string_view key, Value Owner::* member) {
    return {key, member, false};
}

/// A key that gives none when it is absent or null, and that is not written when it is none.
template <class Owner, class Value>
constexpr auto optional(std::string_view key, std::optional<Value> Owner::* member) {
    return defaulted(key, member);
}

template <class... Fields>
struct Record {
    static constexpr std::size_t kSize = sizeof...(Fields);

    std::string_view name;
    std::tuple<Fields...> fields;
};

/// An object, whose unknown keys are skipped. An array of the fields in order reads the same.
template <class... Fields>
constexpr Record<Fields...> record(std::string_view name, Fields... fields) {
    return {name, {fields...}};
}

template <class... Members>
struct Tuple {
    static constexpr std::size_t kSize = sizeof...(Members);

    std::tuple<Members...> members;
};

/// An array of exactly these members: `json::tuple(&ChangeRef::seq, &ChangeRef::url)`.
template <class... Members>
constexpr Tuple<Members...> tuple(Members... members) {
    return {{members...}};
}

template <class Enum, std::size_t Size>
struct Enumeration {
    std::string_view name;
    std::array<std::pair<std::string_view, Enum>, Size> cases;
};

/// One of some texts, or an object whose only member is such a text with the value null:
/// `json::enumeration<Side>("Side", {{"left", Side::left}, {"right", Side::right}})`.
template <class Enum, std::size_t Size>
constexpr Enumeration<Enum, Size> enumeration(
    std::string_view name, const std::pair<std::string_view, Enum> (&cases)[Size]) {
    return {name, std::to_array(cases)};
}

template <class T>
concept Optional = std::same_as<T, std::optional<typename T::value_type>>;

template <class T>
concept List = std::same_as<T, std::vector<typename T::value_type>>;

template <class T>
concept TextMap =
    std::same_as<typename T::key_type, std::string> && requires { typename T::mapped_type; };

template <class T>
concept DescribedRecord = requires { schema<T>.fields; };

template <class T>
concept DescribedTuple = requires { schema<T>.members; };

template <class T>
concept DescribedEnum = requires { schema<T>.cases; };

/// Calls `visit(item, index)` for each field or member of a description, in order.
template <class... Items, class Visit>
[[gnu::always_inline]] inline void for_each(const std::tuple<Items...>& items, Visit visit) {
    [&]<std::size_t... Index>(std::index_sequence<Index...>) {
        (visit(std::get<Index>(items), Index), ...);
    }(std::index_sequence_for<Items...>{});
}

}  // namespace qvn::json

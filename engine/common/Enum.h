// Engine enumerations: a scoped enum whose entries keep their declaration order, with name(),
// ordinal(), entries<E>() and values<E>() (a fresh copy). ENGINE_ENUM derives the name table from
// the entry list itself, so a spelling can never drift from its identifier; the renderer matches
// entries by that text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::detail {

constexpr std::size_t countNames(std::string_view list) {
    std::size_t n = 1;
    for (char c : list) n += c == ',';
    return n;
}

constexpr std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

template <std::size_t N>
constexpr std::array<std::string_view, N> splitNames(std::string_view list) {
    std::array<std::string_view, N> names{};
    for (std::size_t i = 0; i < N; ++i) {
        std::size_t comma = list.find(',');
        names[i] = trim(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return names;
}

}  // namespace engine::detail

// Declares `enum class Name` with the given entries (no explicit values) and its name table.
// Use at namespace scope; the table is found by argument-dependent lookup.
#define ENGINE_ENUM(Name, ...)                                                                    \
    enum class Name : std::int32_t { __VA_ARGS__ };                                              \
    inline constexpr auto Name##EnumNames =                                                       \
        ::engine::detail::splitNames<::engine::detail::countNames(#__VA_ARGS__)>(#__VA_ARGS__);  \
    constexpr const auto& engineEnumNames(Name) { return Name##EnumNames; }

namespace engine {

template <typename E>
constexpr std::size_t enumCount() {
    return engineEnumNames(E{}).size();
}

template <typename E>
constexpr std::int32_t ordinal(E e) {
    return static_cast<std::int32_t>(e);
}

template <typename E>
constexpr std::string_view name(E e) {
    return engineEnumNames(E{})[static_cast<std::size_t>(e)];
}

namespace detail {
template <typename E>
constexpr std::array<E, enumCount<E>()> makeEntries() {
    std::array<E, enumCount<E>()> a{};
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<E>(i);
    return a;
}
template <typename E>
inline constexpr std::array<E, enumCount<E>()> entryTable = makeEntries<E>();
}  // namespace detail

// All entries in declaration order.
template <typename E>
constexpr const std::array<E, enumCount<E>()>& entries() {
    return detail::entryTable<E>;
}

// A fresh array of the entries in declaration order.
template <typename E>
std::vector<E> values() {
    const auto& all = entries<E>();
    return std::vector<E>(all.begin(), all.end());
}

// The entry whose name is `text`, if any (the renderer's lookups by name).
template <typename E>
constexpr std::optional<E> entryNamed(std::string_view text) {
    const auto& names = engineEnumNames(E{});
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

// The entry at `position`, if any (primitive types are matched by position).
template <typename E>
constexpr std::optional<E> entryAt(std::int32_t position) {
    if (position < 0 || static_cast<std::size_t>(position) >= enumCount<E>()) return std::nullopt;
    return static_cast<E>(position);
}

}  // namespace engine

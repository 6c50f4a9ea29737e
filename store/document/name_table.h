#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Each distinct name once, numbered in the order first seen, with its written form.
class NameTable {
public:
    using Number = std::uint32_t;

    NameTable() = default;
    NameTable(const NameTable &) = delete; // its index points into its own entries
    NameTable &operator=(const NameTable &) = delete;
    // The same names under the same numbers, in a table of their own.
    std::unique_ptr<NameTable> copy() const;

    // The number of `name`, which is added when new.
    Number number_of(std::string_view name);
    // The number of `name`; none when the table lacks it.
    std::optional<Number> find(std::string_view name) const;

    const std::string &text(Number number) const { return entries[number].text; }
    // As it stands in the data file: quoted, escaped, ASCII only.
    const std::string &written(Number number) const { return entries[number].written; }

private:
    struct Entry {
        std::string text;
        std::string written;
    };
    // A deque, so that the views the index holds stay valid as names are added.
    std::deque<Entry> entries;
    std::unordered_map<std::string_view, Number> index;
};

/*
 * Numbers names by their position in a deque and finds them again through a hash index whose keys
 * are views of the texts stored there.
 */
#include "store/document/name_table.h"

#include "store/document/document_writer.h"

NameTable::Number NameTable::number_of(std::string_view name)
{
    if (const auto found = index.find(name); found != index.end())
        return found->second;
    const auto number = static_cast<Number>(entries.size());
    std::string text(name);
    std::string written = written_json(text);
    entries.push_back({std::move(text), std::move(written)});
    // The key must view the stored text, as the caller's characters may be gone later.
    index.emplace(entries.back().text, number);
    return number;
}

std::optional<NameTable::Number> NameTable::find(std::string_view name) const
{
    const auto found = index.find(name);
    if (found == index.end())
        return std::nullopt;
    return found->second;
}

std::unique_ptr<NameTable> NameTable::copy() const
{
    auto table = std::make_unique<NameTable>();
    table->entries = entries;
    table->index.reserve(entries.size());
    // Views copied from this index would point into this table's entries.
    for (std::size_t number = 0; number < table->entries.size(); ++number)
        table->index.emplace(table->entries[number].text, static_cast<Number>(number));
    return table;
}

#pragma once

#include "store/sync/stamp.h"

#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// The last decision on each key, with the stamp of when it was made: a value (on the list or
// not, a new name) or only the fact that something was decided (a mark, a skip). Two
// registers merge into the later decision on each key, so that machines whose files meet in
// any order end with the same. Keys are found by anything `Order` compares with them.
template <typename Key, typename Value = std::monostate, typename Order = std::less<>>
class StampRegister {
public:
    struct Entry {
        Value value{};
        Stamp stamp;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    using Entries = std::map<Key, Entry, Order>;
    using KeyType = Key;
    using ValueType = Value;

    // Notes `value` decided on `key` at `stamp`, kept after the decision it replaces: one made
    // after another was seen wins over it. Returns the stamp it is kept with.
    const Stamp &set(const Key &key, const Value &value, const Stamp &stamp)
    {
        Entry &entry = entries[key];
        entry = {value, stamps::later_than(stamp, entry.stamp)};
        return entry.stamp;
    }
    // A decision made elsewhere: kept where it is later than the one `key` holds.
    void take(const Key &key, const Entry &decision)
    {
        const auto [standing, added] = entries.emplace(key, decision);
        if (!added && decision.stamp > standing->second.stamp)
            standing->second = decision;
    }

    template <typename Found> const Entry *find(const Found &key) const
    {
        const auto found = entries.find(key);
        return found == entries.end() ? nullptr : &found->second;
    }
    template <typename Found> Stamp stamp_of(const Found &key) const
    {
        const Entry *entry = find(key);
        return entry ? entry->stamp : Stamp();
    }

    // Each key's later decision of the two.
    void merge(const StampRegister &other)
    {
        for (const auto &[key, decision] : other.entries)
            take(key, decision);
    }
    // Drops the decisions whose stamps `settled` tells are settled.
    template <typename Settled> void drop_if(Settled settled)
    {
        std::erase_if(entries,
                      [&settled](const auto &entry) { return settled(entry.second.stamp); });
    }
    // Moves each decision on a key `renamed` gives another key for (an optional) to that key,
    // the later where both are held.
    template <typename Renamed> void rekey(Renamed renamed)
    {
        std::vector<std::pair<Key, Entry>> moved;
        for (auto entry = entries.begin(); entry != entries.end();) {
            if (std::optional<Key> to = renamed(entry->first)) {
                moved.emplace_back(std::move(*to), std::move(entry->second));
                entry = entries.erase(entry);
            } else {
                ++entry;
            }
        }
        for (auto &[key, decision] : moved)
            take(key, decision);
    }

    bool empty() const { return entries.empty(); }
    size_t size() const { return entries.size(); }
    typename Entries::const_iterator begin() const { return entries.begin(); }
    typename Entries::const_iterator end() const { return entries.end(); }

    friend bool operator==(const StampRegister &, const StampRegister &) = default;

private:
    Entries entries;
};

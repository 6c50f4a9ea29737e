#pragma once

#include "store/document/document.h"
#include "store/sync/sync_state.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using Names = std::vector<std::string>;
// Names looked up in constant time: a list may hold tens of thousands. The views point into
// the names the set was made of.
using NameSet = std::unordered_set<std::string_view>;
NameSet set_of(const Names &names);

// One side of a merge, under the tasks' last names (renames the other side made are followed
// in the list, the days, the periods and the days off), with what it decided when.
class MergeSide {
public:
    MergeSide(const Document &document, const SyncState &both);

    // It points into itself.
    MergeSide(const MergeSide &) = delete;
    MergeSide &operator=(const MergeSide &) = delete;

    const Document &document() const { return *doc; }
    const Document::Day *day(std::string_view key) const;
    // Whether a day holds the same names here as `other`'s day, in the same order.
    bool same_names(const Document::Day &day, const MergeSide &other,
                    const Document::Day &other_day) const;
    Names names_on(const Document::Day *day) const;

    SyncState sync;
    Names listed;
    NameSet in_list; // of `listed`

private:
    std::optional<Document> document_renamed;
    const Document *doc;
    std::unordered_map<std::string_view, const Document::Day *> days;
};

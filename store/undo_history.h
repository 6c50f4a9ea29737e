#pragma once

#include "store/document/document.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The entries of some days as they stood, and the list and the task periods where a change
// touched them: a flip keeps neither a copy of a list of thousands nor of the day's entry, only
// the names it changed.
struct Snapshot {
    // An array, or an object as its members in order: of a list of thousands a change keeps
    // only the part between what both sides share at the start and the end, which is taken
    // from the value as it stands when this side is put back.
    struct Part {
        Json middle;
        qsizetype shared_front = 0, shared_back = 0;
        friend bool operator==(const Part &, const Part &) = default;
    };
    struct List {
        Part items;
        std::optional<Part> task_periods;
        friend bool operator==(const List &, const List &) = default;
    };
    struct Entry {
        std::string key;
        std::optional<QStringList> names; // none when the day had no entry
        // Names at the start and the end that both sides share: taken from the entry as it
        // stands when this side is put back, and left out of `names`.
        qsizetype shared_front = 0, shared_back = 0;
        // The day's details (its part of the member `DayDetails` keeps), where the change
        // touched them: null when the day had none; none when they stood as they were.
        std::optional<Json> details;
    };
    std::optional<List> list;
    // Until the change is kept, the list may stand in a version kept elsewhere instead of in
    // `list`: see `of`.
    std::shared_ptr<const Document> list_in;
    std::vector<Entry> days;
    // The document as it stood, until its days are taken, and the count of its changes then.
    std::shared_ptr<const Document> days_in;
    std::uint64_t changes_before = 0;
    // The days off, skips and weekdays, whole, and the tasks' goals: null when there were none;
    // none when the change left them as they were.
    std::optional<Json> days_off;
    std::optional<Json> task_details;

    // What `document` holds of the list and of the days `day_keys`, whole.
    static Snapshot of(const Document &document, const std::vector<std::string> &day_keys);
    // What `document` holds before a change is made to it; the days are taken once it is made,
    // by `take_days_changed`. Where `as_written` is given, it holds what `document` does, and
    // nothing is copied: it is read from there until the change is kept.
    static Snapshot before_change(const Document &document,
                                  std::shared_ptr<const Document> as_written);
    // Takes, as they stood, the days that `now` (the document given to `before_change`, since
    // changed) set or whose details it changed.
    void take_days_changed(const Document &now);
    // The list's items as taken, whole, until the change is kept; null when none were taken.
    const Json *items_taken() const;
    // The keys of its days.
    std::vector<std::string> day_keys() const;
    // Puts back into `document` what this holds.
    void restore_into(Document &document) const;
};

// A task renamed: from, to.
using Rename = std::optional<std::pair<QString, QString>>;

// A change as it goes in: its name for undo, what it touches as it stood before, and the task
// it renames; the decisions it made are stamped from these when it is saved.
struct Change {
    QString name;
    Snapshot before;
    Rename renamed;
};

// What this run changed, to undo and redo, last first: each step keeps of the document, before
// and after, only what the change made differ. It knows nothing of who changes the document: it
// is given the sides of a change and gives back the side to put back.
class UndoHistory {
public:
    struct Step {
        QString name;
        Snapshot before;
        Snapshot after;
        Rename renamed;
    };
    static constexpr size_t limit = 1000;

    // Keeps `change`, whose before was taken whole, up to the document `now`: only what differs.
    void keep(Change change, const Document &now);

    bool can_undo() const { return !undo_steps.empty(); }
    bool can_redo() const { return !redo_steps.empty(); }
    // What the next undo or redo does, as "Mark \"Read\"".
    QString undo_name() const;
    QString redo_name() const;
    // The step to take back, now kept for redo, and its side to put back; null when none.
    const Step *step_back();
    const Step *step_on();

    // Forgets every step; false when there was none.
    bool forget();

private:
    std::vector<Step> undo_steps;
    std::vector<Step> redo_steps;
};

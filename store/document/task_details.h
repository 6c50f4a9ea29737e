#pragma once

#include "store/document/document.h"
#include "store/document/field.h"
#include "store/document/member_model.h"

#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a task has from a day on, beyond its weekdays: its goal, its measure, its question and its
// description. Kept in the
// document's member "task_details", which older copies keep as a member they don't know; "items"
// and "history" don't change:
//
//   {"Gym": {"goal": [{"from": "2026-12-16", "times": 3, "days": 7}, {"from": "2027-01-02"}]},
//    "Water": {"measure": [{"from": "2026-12-16", "unit": "glasses", "at_least": 8}]}}
//
// Each field of a task is a timeline of its own, each entry holding from its day until the
// next's (an entry of nothing but "from" sets none), read, written, renamed, merged and undone
// alike: a kind of setting is a row of `kinds`. Parts not of this form, and fields of a later
// version, are passed over and kept.
class TaskDetails : public MemberModel<TaskDetails> {
public:
    // "times" in "days": the task is done at least that often in any run of that many days.
    struct Goal {
        int times = 1;
        int days = 1;
        friend bool operator==(const Goal &, const Goal &) = default;
    };
    static constexpr int longest_goal = 365; // days
    static bool is_goal(const Json &value);
    // Measured in `unit` ("glasses"), a day done when its amount is at least the target, or at
    // most it.
    struct Measure {
        QString unit;
        double target = 0;
        bool at_most = false;
        bool met_by(double amount) const { return at_most ? amount <= target : amount >= target; }
        friend bool operator==(const Measure &, const Measure &) = default;
    };
    static constexpr int longest_unit = 40;
    static bool is_measure(const Json &value);
    // A question the task asks ("Did you read today?") and a description: {"text": "..."}, at
    // most `longest_text` characters.
    static constexpr int longest_text = 1000;
    static bool is_text(const Json &value);
    // Each checks an entry's value: the entry without "from".
    static constexpr Field kinds[] = {{"goal", &TaskDetails::is_goal},
                                      {"measure", &TaskDetails::is_measure},
                                      {"question", &TaskDetails::is_text},
                                      {"description", &TaskDetails::is_text}};

    struct Entry {
        std::string from; // a day key
        Json value;       // an object, empty for none
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    // A task, a field's name.
    using Key = std::pair<std::string, std::string>;

    static constexpr const char *member_name = "task_details";

    static TaskDetails read(const Json &member);
    // Writes the member where it differs, tasks in order; takes it out once nothing is left.
    void write_into(Document &document) const;

    // The task's goal on `day`; none when it is due by its weekdays alone.
    std::optional<Goal> goal(const QString &task, const QDate &day) const;
    // The task's goal from `from` on; an entry of the same day is replaced. False where it
    // already stands so.
    bool set_goal(const QString &task, const QDate &from, const std::optional<Goal> &goal);
    // The task's measure on `day`; none when it is done or not.
    std::optional<Measure> measure(const QString &task, const QDate &day) const;
    bool set_measure(const QString &task, const QDate &from, const std::optional<Measure> &measure);

    // The task's question or description (`field`) on `day`; empty when it has none.
    QString text(const QString &task, const char *field, const QDate &day) const;
    bool set_text(const QString &task, const char *field, const QDate &from, const QString &text);

    // Puts the timelines of each old name of `renames` under its new name, all at once, in
    // place of what the new name had.
    void renamed(const std::map<std::string, std::string> &renames);

    std::map<Key, std::vector<Entry>> timelines; // each earliest first

    friend bool operator==(const TaskDetails &, const TaskDetails &) = default;

private:
    // The value of a field on a day; none where none is set.
    const Json *value_on(const QString &task, const char *field, const QDate &day) const;
    // Sets a field from a day on, an entry of the same day replaced; false where it already
    // stood so.
    bool set_from(const QString &task, const char *field, const QDate &from, const Json &value);
};

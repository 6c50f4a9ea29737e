#pragma once

#include "store/document/document.h"
#include "store/document/member_model.h"

#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The days a task is not due, kept in the document's member "days_off", which older copies
// keep as a member they don't know; "items" and "history" don't change:
//
//   {"off": {"2026-12-24": "Holiday"},
//    "skipped": {"2026-12-16": ["Swim"]},
//    "weekdays": {"Swim": [{"from": "2026-12-16", "days": [1, 2, 3, 4, 5]}]}}
//
// "off" holds whole days off with their notes; "skipped" the tasks skipped on a day; "weekdays"
// each task's days of the week (1 is Monday, 7 Sunday), from a day until the next entry's. A
// task without an entry is due every day. Parts not of this form are passed over.
class DaysOff : public MemberModel<DaysOff> {
public:
    // Days of the week as bits: Monday is 1, Sunday 64.
    using Weekdays = unsigned;
    static constexpr Weekdays every_day = 0x7f;
    static Weekdays weekday_bit(int day_of_week) { return 1u << (day_of_week - 1); }

    struct Schedule {
        std::string from; // a day key
        Weekdays days = every_day;
        friend bool operator==(const Schedule &, const Schedule &) = default;
    };

    static constexpr const char *member_name = "days_off";
    // The longest note a day off is shown with: it stands in a one-line heading.
    static constexpr int longest_note = 40;

    static DaysOff read(const Json &member);
    // Writes the member where it differs; takes it out once nothing is left in it.
    void write_into(Document &document) const;
    Json to_json() const;
    bool empty() const { return off.empty() && skips.empty() && schedules.empty(); }

    // The note of a whole day off; none when the day is not off.
    std::optional<QString> day_off(const QDate &day) const;
    void set_day_off(const QDate &day, const std::optional<QString> &note);
    bool skipped(const QDate &day, const QString &task) const;
    // False, and nothing changed, where the task already stands so.
    bool set_skipped(const QDate &day, const QString &task, bool skip);
    // The days of the week the task is due on `day`.
    Weekdays weekdays(const QString &task, const QDate &day) const;
    // The task is due on `days` from `from` on; an entry of the same day is replaced.
    void set_weekdays(const QString &task, const QDate &from, Weekdays days);
    // Puts what is kept under each old name of `renames` under its new name, all at once, in
    // place of what the new name had.
    void renamed(const std::map<std::string, std::string> &renames);

    // The parts, by their written keys, for the merge.
    std::map<std::string, std::string> off;
    std::map<std::string, std::set<std::string>> skips;
    std::map<std::string, std::vector<Schedule>> schedules;

    friend bool operator==(const DaysOff &, const DaysOff &) = default;
};

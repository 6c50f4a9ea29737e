#pragma once

#include "store/document/document.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// When each task was on the list, so that a past day is judged by the list it had: kept in
// the document's "task_periods" member as {"Read": [{"from": "2024-03-01"}], "Walk":
// [{"from": "2024-03-01", "until": "2024-03-09"}]}. A task counts on a day when it was on the
// list at that day's end: "until" is the last such day, and a task still on the list has none.
class TaskPeriods {
public:
    struct Period {
        QDate from;
        QDate until; // invalid while the task is on the list
        bool covers(const QDate &day) const
        {
            return from <= day && (!until.isValid() || day <= until);
        }
        friend bool operator==(const Period &, const Period &) = default;
    };
    struct Task {
        QString name;
        std::vector<Period> periods; // earliest first
        friend bool operator==(const Task &, const Task &) = default;
    };

    static constexpr const char *member_name = "task_periods";

    // The periods of `document` as of `today`: the sound periods of its member (a period
    // with a real "from" day and no "until" before it; overlapping ones made one); for a file
    // written before the member existed, or a task whose entry holds no sound period, every
    // task of the list from the first day the file records. Either way brought in line with
    // "items": a task on the list without a period joins today, a period of a task no longer
    // on the list ends yesterday. A task on the list whose period begins more than a day after
    // today begins today: that day was written by a clock that was wrong, this one or the
    // other's, and a task can't count from a day after the one it was seen on.
    static TaskPeriods of(const Document &document, const QDate &today);
    // Whether the document's member may be written: it is absent, or an object. One edited by
    // hand into another form is left as it is.
    static bool member_writable(const Document &document);
    // The sound periods of one task's entry in the member, in order and made one where they
    // overlap; members of a period other than "from" and "until" are passed over.
    static std::vector<Period> read(const Json &value);
    // The member's value.
    Json to_json() const;
    // Writes the member where it differs, when it is writable.
    void write_into(Document &document) const;
    // The written form of one task's periods.
    static Json written(const std::vector<Period> &periods);

    // A task put on the list on `today`, or taken off it.
    void joined(const QString &name, const QDate &today);
    void left(const QString &name, const QDate &today);
    // `name` was on the list in `period` too.
    void include(const QString &name, const Period &period);
    // Gives `from`'s periods to `to`, with any `to` had before.
    void renamed(const QString &from, const QString &to);
    // Periods in order, those that overlap or touch made one; one still open ends none.
    static std::vector<Period> united(std::vector<Period> periods);

    // The tasks that were on the list at the end of `day`: those of `list` in its order, then
    // the others.
    QStringList tasks_on(const QDate &day, const QStringList &list) const;
    // Every period that begins on `first` begins on `earlier` instead: the list of the first
    // day recorded is taken to have been the list since then.
    void begin_earlier(const QDate &first, const QDate &earlier);

    const std::vector<Task> &tasks() const { return task_list; }
    // The earliest day a task was on the list; invalid when none ever was.
    QDate first_day() const;
    // The first day `document` records: its earliest day up to `today` holding a list of
    // names, or the earliest day a task was on the list; today when there is neither.
    QDate first_recorded_day(const Document &document, const QDate &today) const;

    friend bool operator==(const TaskPeriods &a, const TaskPeriods &b)
    {
        return a.task_list == b.task_list;
    }

private:
    Task *find(const QString &name);
    Task &task(const QString &name);
    void erase(Task *task);

    std::vector<Task> task_list;
    QHash<QString, size_t> places; // of the tasks in task_list: a list may hold thousands
};

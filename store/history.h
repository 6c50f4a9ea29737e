#pragma once

#include "store/document.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// What the record of past days says, for looking back: which tasks were done on which day,
// and each task's streaks and counts. Read-only, worked out once from a document and a day.
// Entries whose name is not a real day (YYYY-MM-DD) or whose value is not a list of names are
// left out of every figure, and counted; days after `today` count nowhere.
class History {
public:
    struct TaskFigures {
        QString name;
        int current_streak = 0; // days in a row, ending today, or yesterday while today is not done
        int best_streak = 0;
        int last_30_days = 0; // days done among the 30 that end today
        int all_days = 0;
        QDate first_day; // invalid when never done
    };

    History(const Document &document, const QDate &today);

    // Reads the entry of `day` again from `document`, where nothing else has changed: a
    // flip rewrites one entry, and the rest of a record of years need not be read again.
    void update_entry(const Document &document, const QDate &day);

    QDate today() const { return day_today; }
    // The earliest day with an entry; today when there is none.
    QDate first_day() const;
    int left_out() const { return left_out_entries; }
    const QStringList &tasks() const { return task_list; }

    bool has_entry(const QDate &day) const { return entries.count(day) > 0; }
    // The names of a day's entry, in its order, each once.
    QStringList done_on(const QDate &day) const;
    // How many of today's tasks the entry of `day` holds.
    int done_count(const QDate &day) const;

    // Today's tasks, in list order.
    QList<TaskFigures> task_figures() const;
    // Names found only in past entries, by the day they were first done.
    QList<TaskFigures> removed_task_figures() const;

private:
    TaskFigures figures_of(int number) const;

    // Names are kept once each and entries refer to them by number: a record of years holds
    // the same few names tens of thousands of times.
    int number_of(const std::string &name);
    // Whether each name's days are put in order now, or all at once after the last entry.
    enum class Order { Now, Later };
    void add_entry(const QDate &day, const std::vector<NameTable::Number> &entry,
                   const NameTable &entry_names, Order order);

    QDate day_today;
    QStringList task_list;
    std::vector<QString> names;
    std::unordered_map<std::string, int> numbers;
    std::vector<bool> in_task_list;            // by name number
    std::map<QDate, std::vector<int>> entries; // valid days up to today, names each once
    std::vector<std::vector<QDate>> days_done; // by name number, earliest first
    std::vector<std::uint64_t> last_entry_of;  // by name number: the entry that held it last
    std::uint64_t entries_added = 0;
    int left_out_entries = 0;
};

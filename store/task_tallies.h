#pragma once

#include "store/figures.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// How a task went over a span of days, counted for the history's pictures: its days done and
// due by week (from Monday), by month and by weekday, and its amounts against its target. Of
// no task, today's and past tasks together: every task due a day counts, as the map's colours
// do, and a task done on a day off counts as due. Days after today, before the first the file
// records, and entries left out count nowhere.
class TaskTallies {
public:
    struct Tally {
        QDate from; // the week's Monday, or the month's first day, within the span or not
        int done = 0;
        int due = 0;
        friend bool operator==(const Tally &, const Tally &) = default;
    };
    struct Amount {
        QDate day;
        double amount = 0;
        std::optional<double> target; // none while the task had no measure
        friend bool operator==(const Amount &, const Amount &) = default;
    };

    // `task` is a name the figures know, or empty for all tasks together.
    TaskTallies(const Figures &figures, const QString &task, const QDate &first, const QDate &last);

    const std::vector<Tally> &weeks() const { return by_week; }
    const std::vector<Tally> &months() const { return by_month; }
    // Monday first.
    const std::array<Tally, 7> &weekdays() const { return by_weekday; }
    // The days with an amount, in order; none of all tasks together.
    const std::vector<Amount> &amounts() const { return measured; }
    // The unit of the last measure in the span.
    const QString &unit() const { return measured_in; }

private:
    std::vector<Tally> by_week;
    std::vector<Tally> by_month;
    std::array<Tally, 7> by_weekday;
    std::vector<Amount> measured;
    QString measured_in;
};

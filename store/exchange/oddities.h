#pragma once

#include "store/exchange/counted.h"
#include "store/task_name.h"

#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <QStringList>

// Whether `day` is one an import keeps: from 1970 to 2100.
inline bool within_kept_years(const QDate &day)
{
    return day.isValid() && day >= QDate(1970, 1, 1) && day <= QDate(2100, 12, 31);
}

// What a readable file held that was odd and passed over, counted as it is read and said once
// each in the import's summary.
struct Oddities {
    int unnamed = 0, far_days = 0, unknown_values = 0, long_texts = 0, long_goals = 0,
        large_amounts = 0, orphan_days = 0, amounts_without_measure = 0;

    // A habit's name as a task's, trimmed; an empty one named "Unnamed habit", and counted.
    QString habit_name(const QString &name)
    {
        const QString trimmed = trim_task_name(name);
        if (!trimmed.isEmpty())
            return trimmed;
        ++unnamed;
        return QCoreApplication::translate("Oddities", "Unnamed habit");
    }

    // `text` trimmed, and cut to `longest` characters, counted, where it is longer: Tallyrow
    // keeps no more.
    QString cut(const QString &text, qsizetype longest)
    {
        const QString trimmed = text.trimmed();
        if (trimmed.size() <= longest)
            return trimmed;
        ++long_texts;
        return trimmed.left(longest);
    }

    void put_into(QStringList &passed_over) const
    {
        const auto say = [&](int count, const char *one, const char *many) {
            if (count > 0)
                passed_over.append(counted(count, one, many));
        };
        say(unnamed, "%n habit without a name, named \"Unnamed habit\"",
            "%n habits without a name, named \"Unnamed habit\"");
        say(far_days, "%n day that is no date from 1970 to 2100",
            "%n days that are no date from 1970 to 2100");
        say(unknown_values, "%n value the tracker does not write",
            "%n values the tracker does not write");
        say(long_texts, "%n text longer than Tallyrow keeps, cut",
            "%n texts longer than Tallyrow keeps, cut");
        say(long_goals, "%n frequency longer than a year, kept as every day",
            "%n frequencies longer than a year, kept as every day");
        say(large_amounts, "%n amount out of the range Tallyrow keeps",
            "%n amounts out of the range Tallyrow keeps");
        say(orphan_days, "%n day of a habit that is not in the file",
            "%n days of a habit that is not in the file");
        say(amounts_without_measure,
            "%n amount, whose unit and target only Loop's \"Habits.csv\" holds",
            "%n amounts, whose unit and target only Loop's \"Habits.csv\" holds");
    }
};

#pragma once

#include <QString>

// "1 day", "3 days": `one` or `many` with its "%n" the count.
inline QString counted(int count, const char *one, const char *many)
{
    return QString::fromUtf8(count == 1 ? one : many)
        .replace(QLatin1String("%n"), QString::number(count));
}

// "3 tasks, 120 days done, 4 skipped, 2 notes": what a list brought or took, the last three
// only when there are some.
inline QString list_counts(int tasks, int days_done, int skipped, int notes, int amounts)
{
    QString text = counted(tasks, "%n task", "%n tasks") + QStringLiteral(", ") +
                   counted(days_done, "%n day done", "%n days done");
    if (skipped > 0)
        text += QStringLiteral(", ") + counted(skipped, "%n skipped", "%n skipped");
    if (notes > 0)
        text += QStringLiteral(", ") + counted(notes, "%n note", "%n notes");
    if (amounts > 0)
        text += QStringLiteral(", ") + counted(amounts, "%n amount", "%n amounts");
    return text;
}

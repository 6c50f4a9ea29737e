/*
 * Splits the day's tasks by whether their names are in the done list, then appends a header and
 * one section for each non-empty group to a single string.
 */
#include "window/day_summary.h"

#include <QCoreApplication>

QString day_summary(const QString &today, const QStringList &items, const QStringList &done)
{
    QStringList not_done;
    for (const QString &name : items) {
        if (!done.contains(name))
            not_done.append(name);
    }

    // With items A, B, C and only B done, the count reads 1/3, and A and C go under NOT DONE.
    QString text = QCoreApplication::translate("DaySummary", "Date: %1\nCompleted: %2/%3\n%4\n")
                       .arg(today)
                       .arg(done.size())
                       .arg(items.size())
                       .arg(QString(36, u'='));
    if (!done.isEmpty()) {
        text += QCoreApplication::translate("DaySummary", "\n COMPLETED:\n");
        for (const QString &name : done)
            text += QStringLiteral("   \u2714  ") + name + u'\n';
    }
    if (!not_done.isEmpty()) {
        text += QCoreApplication::translate("DaySummary", "\n NOT DONE:\n");
        for (const QString &name : not_done)
            text += QStringLiteral("   \u2718  ") + name + u'\n';
    }
    // Both groups can be empty only when there are no items at all.
    if (done.isEmpty() && not_done.isEmpty())
        text += QCoreApplication::translate("DaySummary", "\nNo items on the list yet.");
    return text;
}

#include "store/day_left.h"

#include "store/due_rule.h"

#include <QCoreApplication>
#include <QSet>

DayLeft DayLeft::of(const Document &document, const QDate &day)
{
    DayLeft day_left;
    const DueRule rule = DueRule::on(document, day);
    if (rule.day_off(day))
        return day_left; // nothing to remind of
    const QStringList done = done_on(document, day_key(day));
    const QSet<QString> done_names(done.begin(), done.end());
    QSet<QString> listed; // a hand-edited list may hold a name twice
    for (const QString &name : task_names(document)) {
        if (listed.contains(name))
            continue;
        listed.insert(name);
        // Skipped, or not one of its weekdays: not due, unless done anyway.
        if (!done_names.contains(name) && !rule.due(name, day))
            continue;
        ++day_left.total;
        if (!done_names.contains(name))
            day_left.left.append(name);
    }
    return day_left;
}

QString DayLeft::reminder_text() const
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("DayLeft", text); };
    if (left.isEmpty())
        return tr("All %1 tasks done today").arg(total);
    if (left.size() <= 3)
        return tr("Left today: %1").arg(left.join(QStringLiteral(", ")));
    return tr("%1 of %2 tasks left today").arg(left.size()).arg(total);
}

#include "store/day_marks.h"

#include "store/document/document_reader.h"

#include <QCoreApplication>

QString DayMarks::unwritable_because(const Document &document, const QDate &day)
{
    // A clock set beyond the year 9999 (or before the year 1) gives a date that has no day key:
    // its marks must not land under an empty or a wrong one.
    if (day_key(day).size() != 10)
        return QCoreApplication::translate("DailyRecord",
                                           "the date %1 can't be written as YYYY-MM-DD in "
                                           "\"history\"")
            .arg(shown_date(day));
    // Start-up refuses a file whose entry for today holds more than task names; a day that
    // began while the program ran gets the same care: its entry is kept, and the user told.
    return document_problem(document, day_key(day));
}

void DayMarks::read(const Document &document, const std::string &day)
{
    const QStringList done = done_on(document, day);
    const QSet<QString> done_names(done.begin(), done.end());
    marked.clear();
    for (const QString &name : task_names(document)) {
        if (done_names.contains(name))
            marked.insert(name);
    }
}

void DayMarks::write(Document &document, const std::string &day) const
{
    const QStringList listed_names = task_names(document); // made once: a flip runs this
    QStringList done = among(listed_names);
    const QSet<QString> listed(listed_names.begin(), listed_names.end());
    QSet<QString> written(done.begin(), done.end());
    for (const QString &name : done_on(document, day)) {
        if (!listed.contains(name) && !written.contains(name)) {
            written.insert(name);
            done.append(name);
        }
    }
    set_done_on(document, day, done);
}

bool DayMarks::flip(const QString &name)
{
    if (marked.remove(name))
        return false;
    marked.insert(name);
    return true;
}

QStringList DayMarks::among(const QStringList &listed) const
{
    QStringList done;
    QSet<QString> written; // a hand-edited list may hold a name twice
    for (const QString &name : listed) {
        if (marked.contains(name) && !written.contains(name)) {
            written.insert(name);
            done.append(name);
        }
    }
    return done;
}

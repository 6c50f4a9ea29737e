#pragma once

#include "store/document/document.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <string>

// The tasks of the list marked done on one day, as the day's entry holds them.
class DayMarks {
public:
    // Why the entry of `day` can't be written from marks; empty when it can.
    static QString unwritable_because(const Document &document, const QDate &day);
    void read(const Document &document, const std::string &day);
    // Writes the day's entry from the marks: the marked tasks in list order, then, as they
    // stood, the names the entry held of tasks no longer on the list: what was done stays on
    // record when its task is removed.
    void write(Document &document, const std::string &day) const;

    const QSet<QString> &names() const { return marked; }
    bool contains(const QString &name) const { return marked.contains(name); }
    // True when the task is marked now.
    bool flip(const QString &name);
    void clear() { marked.clear(); }
    // The marked tasks of `listed`, in its order, each once.
    QStringList among(const QStringList &listed) const;

private:
    QSet<QString> marked;
};

#pragma once

#include "store/document/document.h"

#include <QDate>
#include <QString>
#include <QStringList>

// What is left of a day: the tasks of the list due on it and not marked done, in list order.
// A day off has none, and no total.
struct DayLeft {
    QStringList left;
    qsizetype total = 0;

    static DayLeft of(const Document &document, const QDate &day);
    // What a reminder says: "3 of 8 tasks left today", or the names when few are left; when
    // none are, "All 8 tasks done today".
    QString reminder_text() const;
};

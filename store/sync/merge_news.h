#pragma once

#include "store/document/document.h"

#include <QDate>
#include <QString>
#include <QStringList>

// What a merge brought, as the user reads it: "Walk renamed Jog", "Swim added", "Read done
// today", "2024-12-24 taken off"… Renames and the list first, then the days, latest first, then
// days off, skips and weekdays. Worked out from the versions before and after, so that it says
// what changed here, whoever decided it.
QStringList merge_news(const Document &before, const Document &after, const QDate &today);

// The line that tells of it: "From another machine: Read done today, Walk renamed Jog and 2
// more."; where nothing is named (the order, a task's periods), that changes were taken in.
QString told_from_another_machine(const QStringList &news);

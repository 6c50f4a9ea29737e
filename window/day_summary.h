#pragma once

#include <QString>
#include <QStringList>

// The end-of-day report: the date, the count done, and the tasks done and not done,
// each list in the order of `items`.
QString day_summary(const QString &today, const QStringList &items, const QStringList &done);

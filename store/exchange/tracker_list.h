#pragma once

#include "store/document/task_details.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// A list of habits as other trackers' files hold it, in the terms Tallyrow keeps: read from one
// by the exchange module and put into a document by `ListImport`, or taken from a document by
// `list_export` and written as one. Days are calendar days, the same in every time zone.
struct TrackerList {
    struct Day {
        bool done = false;
        bool skipped = false;
        std::optional<double> amount;
        QString note;
    };
    struct Habit {
        QString name;
        bool archived = false; // taken off the list, keeping its days
        std::optional<TaskDetails::Goal> goal = {};
        std::optional<TaskDetails::Measure> measure = {};
        QString question = {}, description = {};
        std::map<QDate, Day> days = {};
    };

    QString kind;              // "a Loop backup"
    std::vector<Habit> habits; // in the source's order
    // What the source holds that can't be carried ("colours of 3 habits"), and what was odd in
    // it and passed over ("2 days outside 1970 to 2100"); each said in the summary.
    QStringList not_carried;
    QStringList passed_over;
};

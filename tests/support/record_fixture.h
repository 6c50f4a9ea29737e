#pragma once

// A record on a file of its own, as one machine has it, and what a sync tool does between two.

#include "store/daily_record.h"
#include "store/disk/data_file.h"
#include "tests/support/files.h"

#include <QTemporaryDir>

#include <memory>

// Today is 2024-03-01; B is marked, and a removed task lingers in today's entry.
inline const QByteArray three_tasks =
    R"({"items":["A","B","C"],"history":{"2024-02-29":["A"],"2024-03-01":["Gone","B"]}})";

// A record on a file in a temporary folder, on a clock the test sets.
struct RecordFixture {
    explicit RecordFixture(const QByteArray &content = three_tasks)
        : now(QDate(2024, 3, 1), QTime(12, 0))
        , path(folder.filePath(QStringLiteral("tallyrow_data.json")))
    {
        if (!content.isEmpty())
            write_file(path, content);
        record = DailyRecord::open(path, &error, [this] { return now; });
    }
    // The program ended, and started again, as at a login: conflict copies are merged and moved
    // out of the folder.
    void close() { record.reset(); }
    bool open()
    {
        record = DailyRecord::open(path, &error, [this] { return now; });
        if (record)
            record->merge_conflict_copies_into(merged_copies.path());
        return record != nullptr;
    }

    Json file() const { return without_sync_member(Json::parse(read_file(path).toStdString())); }
    QStringList marks() const
    {
        QStringList names;
        for (const QString &name : record->tasks()) {
            if (record->marks().contains(name))
                names.append(name);
        }
        return names;
    }

    QDateTime now;
    QTemporaryDir folder;
    QTemporaryDir merged_copies;
    QString path;
    QString error;
    std::unique_ptr<DailyRecord> record;
};

// A machine's file reaching another, as a sync tool writes it: a file of its own renamed over
// the data file.
inline bool arrive(const RecordFixture &from, const RecordFixture &to)
{
    return write_data_file(to.path, read_file(from.path).toStdString(), nullptr);
}

// What Syncthing does when both machines changed the file apart: the file of one is kept as
// the data file on both, the other's is put beside it on both as a conflict copy.
inline bool resolve_conflict(const RecordFixture &kept, const RecordFixture &lost)
{
    const std::string kept_text = read_file(kept.path).toStdString();
    const std::string lost_text = read_file(lost.path).toStdString();
    for (const RecordFixture *machine : {&kept, &lost}) {
        const QString copy = machine->folder.filePath(
            QStringLiteral("tallyrow_data.sync-conflict-20240301-120000-ABCDEFG.json"));
        if (!write_data_file(copy, lost_text, nullptr) ||
            !write_data_file(machine->path, kept_text, nullptr))
            return false;
    }
    return true;
}

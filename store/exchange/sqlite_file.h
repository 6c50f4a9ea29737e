#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A database file of another program, opened to be read only: nothing is written beside it (no
// journal), its schema runs none of its own SQL, and a broken file gives a reason, not a crash.
class SqliteFile {
public:
    // None, and `error` says why, when it can't be opened as a database.
    static std::unique_ptr<SqliteFile> open(const QString &path, QString *error);
    ~SqliteFile();

    // The rows of `sql`, each as its columns' values (null, qlonglong, double, QString or
    // QByteArray), given to `row` in turn; false, and `error`, when it fails or `row` stops.
    bool query(const char *sql, const std::function<bool(const std::vector<QVariant> &)> &row,
               QString *error);
    // The database's "user_version".
    std::optional<qlonglong> user_version(QString *error);
    bool has_table(const QString &name, QString *error);
    // The names of a table's columns, lower case.
    std::vector<QString> columns(const QString &table, QString *error);

private:
    explicit SqliteFile(sqlite3 *database)
        : db(database)
    {
    }
    sqlite3 *db;
};

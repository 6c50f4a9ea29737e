#pragma once

#include <QString>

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
    // A row of a query's result, read where it stands.
    class Row {
    public:
        explicit Row(sqlite3_stmt *stepped)
            : statement(stepped)
        {
        }
        bool is_null(int column) const;
        bool is_integer(int column) const;
        // An integer or a real number.
        bool is_number(int column) const;
        bool is_text(int column) const;
        qlonglong integer(int column) const;
        double number(int column) const;
        QString text(int column) const;

    private:
        sqlite3_stmt *statement;
    };

    // None, and `error` says why, when it can't be opened as a database.
    static std::unique_ptr<SqliteFile> open(const QString &path, QString *error);
    ~SqliteFile();

    // Gives each row of `sql` to `row` in turn; false, and `error`, when it fails or `row`
    // stops.
    bool query(const char *sql, const std::function<bool(const Row &)> &row, QString *error);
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

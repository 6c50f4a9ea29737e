/*
 * Wraps SQLite to read a database file without changing it. `open` sets the connection's limits
 * before anything is queried, and the object it returns closes the connection when destroyed. The
 * other reads go through `query`, which steps a statement and lends each row to a callback as a
 * `Row`. That `Row` is a view of the statement, so it shows the row stepped to last and is of no
 * use once `query` returns.
 */
#include "store/exchange/sqlite_file.h"

#include <QCoreApplication>
#include <QUrl>

#include <sqlite3.h>

#include <optional>

namespace {

QString message_of(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

std::unique_ptr<SqliteFile> SqliteFile::open(const QString &path, QString *error)
{
    // "immutable": the file is taken as it is, with no lock and no journal looked for or made.
    QUrl uri = QUrl::fromLocalFile(path);
    // The query is added to a URL made from the path, so a "?" or "#" in a file's name is encoded
    // and not taken for the start of parameters.
    uri.setQuery(QStringLiteral("immutable=1"));
    sqlite3 *db = nullptr;
    const int opened = sqlite3_open_v2(uri.toEncoded().constData(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (opened != SQLITE_OK) {
        *error = db ? message_of(db) : QString::fromUtf8(sqlite3_errstr(opened));
        // SQLite usually gives a handle even when opening fails, and it must be closed; closing a
        // null one does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // A hostile file's schema may hold views and triggers that call functions: none run.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // A text, blob or row over 1 MiB (1 << 20 bytes) makes the query fail instead of being loaded.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 200);
    return std::unique_ptr<SqliteFile>(new SqliteFile(db));
}

SqliteFile::~SqliteFile()
{
    sqlite3_close(db);
}

bool SqliteFile::Row::is_null(int column) const
{
    // Ask for the type before reading the value: SQLite may convert a value in place when it is
    // read as another type, and its type is undefined after that.
    return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

bool SqliteFile::Row::is_integer(int column) const
{
    return sqlite3_column_type(statement, column) == SQLITE_INTEGER;
}

bool SqliteFile::Row::is_number(int column) const
{
    const int type = sqlite3_column_type(statement, column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

bool SqliteFile::Row::is_text(int column) const
{
    return sqlite3_column_type(statement, column) == SQLITE_TEXT;
}

qlonglong SqliteFile::Row::integer(int column) const
{
    // SQLite converts what is no integer, and a null gives 0; callers that must tell these apart
    // ask `is_integer` or `is_null` first.
    return sqlite3_column_int64(statement, column);
}

double SqliteFile::Row::number(int column) const
{
    return sqlite3_column_double(statement, column);
}

QString SqliteFile::Row::text(int column) const
{
    // The text is fetched before its length, since fetching may convert the value and change its
    // size in bytes. A null column gives a null pointer, and so an empty string.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

bool SqliteFile::query(const char *sql, const std::function<bool(const Row &)> &row, QString *error)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        *error = message_of(db);
        return false;
    }
    const Row current(statement);
    int step;
    bool went_on = true;
    // `went_on` is tested first, so no further row is stepped to once the callback has stopped.
    while (went_on && (step = sqlite3_step(statement)) == SQLITE_ROW)
        went_on = row(current);
    // There are three ends: all rows read gives true; a failed step gives false and SQLite's
    // message; a callback that stopped gives false and leaves `error` alone, so that it can set
    // its own reason.
    const bool done = went_on && step == SQLITE_DONE;
    if (went_on && !done)
        *error = message_of(db);
    // Comes after the message is copied, as a later call on the connection may replace it.
    sqlite3_finalize(statement);
    return done;
}

std::optional<qlonglong> SqliteFile::user_version(QString *error)
{
    std::optional<qlonglong> version;
    if (!query(
            "PRAGMA user_version",
            [&](const Row &values) {
                version = values.integer(0);
                return true;
            },
            error))
        return std::nullopt;
    return version;
}

bool SqliteFile::has_table(const QString &name, QString *error)
{
    // A missing table and a failed query both give false; only the failure sets `error`.
    bool found = false;
    query(
        "SELECT name FROM sqlite_schema WHERE type = 'table'",
        [&](const Row &values) {
            found = found || values.text(0).compare(name, Qt::CaseInsensitive) == 0;
            return true;
        },
        error);
    return found;
}

std::vector<QString> SqliteFile::columns(const QString &table, QString *error)
{
    std::vector<QString> names;
    const QByteArray sql = "PRAGMA table_info(\"" + table.toUtf8() + "\")";
    query(
        sql.constData(),
        [&](const Row &values) {
            // Column 1 of `table_info` is the name. A table that does not exist has no rows there,
            // so the list is empty without an error.
            names.push_back(values.text(1).toLower());
            return true;
        },
        error);
    return names;
}

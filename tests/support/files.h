#pragma once

// Files and documents as a test looks at them.

#include "store/document/document.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

inline QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A data file's text without the member "sync", which the program writes after the others:
// the times of its decisions, for the merge with other machines. What the user's members
// hold, and how, stands byte for byte.
inline QByteArray without_sync_member(const QByteArray &bytes)
{
    const qsizetype at = bytes.indexOf(",\n  \"sync\": {\n");
    if (at < 0 || !bytes.endsWith("\n  }\n}"))
        return bytes;
    return bytes.left(at) + "\n}";
}

inline Json without_sync_member(Json document)
{
    if (document.is_object())
        document.erase("sync");
    return document;
}

// Everything in a folder, hidden files included, by name.
inline QStringList files_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The names of a JSON list of names.
inline QStringList names_in(const Json &list)
{
    QStringList names;
    for (const Json &name : list)
        names.append(QString::fromStdString(name.get<std::string>()));
    return names;
}

// The names of a day's entry in "history"; none where there is no such entry.
inline QStringList entry_of(const Json &document, const std::string &day)
{
    const auto history = document.find("history");
    if (history == document.end() || !history->contains(day))
        return {};
    return names_in(history->at(day));
}

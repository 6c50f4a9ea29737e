/*
 * Turns CSV bytes into rows of fields and fields back into a line. Reading is one pass over the
 * decoded text that tracks whether quotes are open and whether a row has begun that no line break
 * has ended yet. Writing puts quotes only around fields that would otherwise be split or misread.
 */
#include "store/exchange/csv_table.h"

#include <QCoreApplication>

std::optional<std::vector<QStringList>> CsvTable::read(const QByteArray &bytes, QString *error)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, in_quotes = false, row_open = false;
    const qsizetype size = text.size();
    const auto end_field = [&] {
        row.append(field);
        field.clear();
        quoted = false;
        return row.size() <= most_columns;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        row_open = true;
        if (in_quotes) {
            if (c != u'"') {
                field.append(c);
            } else if (i + 1 < size && text.at(i + 1) == u'"') {
                field.append(u'"');
                ++i;
            } else {
                in_quotes = false;
            }
        } else if (c == u'"' && field.isEmpty() && !quoted) {
            // Quotes open only at the start of a field; later ones are plain text, so a"b stays as
            // it is.
            in_quotes = quoted = true;
        } else if (c == u',') {
            if (!end_field())
                break;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            if (!end_field())
                break;
            rows.push_back(std::move(row));
            row.clear();
            // With no row open, text that ends in a line break yields no extra row. An empty line
            // between others still gives a row of one empty field.
            row_open = false;
        } else {
            field.append(c);
        }
    }
    // Both breaks above leave the loop with the overlong row still in `row`, which is how the
    // refusal is known here.
    if (row.size() > most_columns) {
        *error = QCoreApplication::translate("CsvTable", "a row has more than %1 columns")
                     .arg(most_columns);
        return std::nullopt;
    }
    if (in_quotes) {
        *error = QCoreApplication::translate("CsvTable", "a quoted field never ends");
        return std::nullopt;
    }
    // The last line may lack its line break; its final field is still in `field`.
    if (row_open) {
        row.append(field);
        rows.push_back(std::move(row));
    }
    return rows;
}

QByteArray CsvTable::row(const QStringList &fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line.append(',');
        const QString &field = fields[i];
        // A field "a,"b" is written with its inner quotes doubled and a pair around the whole; CR
        // counts too, as reading ends a row at it.
        if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
            field.contains(u'\r')) {
            QString escaped = field;
            escaped.replace(u"\""_qs, u"\"\""_qs);
            line.append('"').append(escaped.toUtf8()).append('"');
        } else {
            line.append(field.toUtf8());
        }
    }
    return line.append('\n');
}

bool CsvTable::begins_with(const QByteArray &text, const char *header)
{
    const QByteArray mark("\xEF\xBB\xBF");
    return (text.startsWith(mark) ? text.mid(mark.size()) : text).startsWith(header);
}

/*
 * Cuts white space off a task's name by moving in from both ends, and cuts a long name down by
 * code points, so that a character outside the BMP is not split in two.
 */
#include "store/task_name.h"

#include <QList>

namespace {

bool is_white_space(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0009 && u <= 0x000D) || (u >= 0x001C && u <= 0x0020) || u == 0x0085 ||
           u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 ||
           u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
}

} // namespace

QString trim_task_name(const QString &text)
{
    // Every white-space code point lies in the BMP, so UTF-16 units can be tested one by one.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_white_space(text[begin]))
        ++begin;
    // Text of white space alone has `begin` at `end` already, so the result is empty.
    while (end > begin && is_white_space(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString shortened_task_name(const QString &name)
{
    // 25 code points become 21 and three dots, 24 in all: never longer than the longest name shown
    // whole.
    constexpr qsizetype shown_whole = 24;
    constexpr qsizetype kept = 21;
    const QList<uint> code_points = name.toUcs4();
    if (code_points.size() <= shown_whole)
        return name;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(code_points.constData()), kept) +
           QStringLiteral("...");
}

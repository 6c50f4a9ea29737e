#pragma once

#include <QString>

// "1 day", "3 days": `one` or `many` with its "%n" the count.
inline QString counted(int count, const char *one, const char *many)
{
    return QString::fromUtf8(count == 1 ? one : many)
        .replace(QLatin1String("%n"), QString::number(count));
}

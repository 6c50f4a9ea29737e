#pragma once

#include <QString>

// The name with white space taken off both ends. White space is the 29 code points
// U+0009..U+000D, U+001C..U+001F, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000; zero-width characters are not white space.
QString trim_task_name(const QString &text);

// A name as the selection label shows it: whole up to 24 code points, longer ones as their
// first 21 code points and "...".
QString shortened_task_name(const QString &name);

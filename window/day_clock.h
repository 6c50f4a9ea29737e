#pragma once

#include <QDateTime>

// How long to wait before looking at the date again, from `now`: until the next day starts,
// even where the clock skips that day's midnight. Never so short that a timer could fire in a
// loop, and never long, since a timer stands still while the machine sleeps.
int msecs_until_next_day(const QDateTime &now);

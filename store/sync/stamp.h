#pragma once

#include "store/document/document.h"

#include <QtGlobal>

#include <cstdint>
#include <string>

// When a decision was made, and on which machine: "<16 hex digits>-<machine>", the
// milliseconds since 1970 times 4096 plus a count of decisions within that millisecond, so
// that stamps compare as text. Empty: none.
using Stamp = std::string;

namespace stamps {

constexpr int count_bits = 12;
// The last millisecond of the year 9999: a stamp beyond it is no time a clock shows.
constexpr std::uint64_t latest_time = ((253402300800000ULL - 1) << count_bits) | 0xfff;

// Whether `value` is a stamp of a time a clock can show.
bool is_stamp(const Json &value);
std::uint64_t time_of(const Stamp &stamp);
std::string machine_of(const Stamp &stamp);
Stamp stamp_at(std::uint64_t time, const std::string &machine);
// The time of `ms` milliseconds since 1970, none before it, and none after the year 9999.
std::uint64_t time_at_ms(qint64 ms);
// `stamp`, or one just after `replaced` by the same machine where that is not earlier: a
// decision made after another was seen wins over it, whatever the clocks said.
Stamp later_than(const Stamp &stamp, const Stamp &replaced);

} // namespace stamps

/*
 * Builds, checks and takes apart stamps as fixed-width lowercase text, so that comparing two as
 * strings compares their times first, then their machines.
 */
#include "store/sync/stamp.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace stamps {

namespace {

bool is_hex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

bool is_stamp(const Json &value)
{
    if (!value.is_string())
        return false;
    const std::string &text = value.get_ref<const std::string &>();
    // Length and digits are checked first, as std::stoull throws on text it can't read as a
    // number.
    return text.size() == 25 && text[16] == '-' && is_hex(std::string_view(text).substr(0, 16)) &&
           is_hex(std::string_view(text).substr(17)) &&
           std::stoull(text.substr(0, 16), nullptr, 16) <= latest_time;
}

std::uint64_t time_of(const Stamp &stamp)
{
    return stamp.empty() ? 0 : std::stoull(stamp.substr(0, 16), nullptr, 16);
}

std::string machine_of(const Stamp &stamp)
{
    // `stamp` must not be empty: substr throws when it starts past the end.
    return stamp.substr(17);
}

Stamp stamp_at(std::uint64_t time, const std::string &machine)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(time));
    return text + ("-" + machine);
}

std::uint64_t time_at_ms(qint64 ms)
{
    // A negative `ms` becomes 0 before the cast, which would wrap it; 1 ms gives 4096.
    return std::min(static_cast<std::uint64_t>(std::max<qint64>(ms, 0)) << count_bits, latest_time);
}

Stamp later_than(const Stamp &stamp, const Stamp &replaced)
{
    if (stamp > replaced)
        return stamp;
    // Equal stamps come here too: time 5 against 9 gives 10, against 5 gives 6.
    return stamp_at(std::min(time_of(replaced) + 1, latest_time), machine_of(stamp));
}

} // namespace stamps

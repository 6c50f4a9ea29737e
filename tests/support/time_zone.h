/*
 * Puts a zone in TZ for the whole process and calls tzset so the C library rereads it; destruction
 * restores the former value, telling an empty TZ from an unset one.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Sets the local time zone for as long as it lives.
class TimeZone {
public:
    explicit TimeZone(const QByteArray &zone)
        : saved(qgetenv("TZ"))
        , was_set(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone()
    {
        if (was_set)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    QByteArray saved;
    bool was_set;
};

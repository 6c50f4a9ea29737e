#pragma once

#include "store/document/document.h"
#include "store/document/field.h"
#include "store/document/member_model.h"

#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

// What a task's day holds beyond done (a note, an amount), kept in the document's member
// "day_details", which older copies keep as a member they don't know; "items" and "history" don't
// change:
//
//   {"2026-12-16": {"Swim": {"note": "pool closed"}, "Water": {"amount": 5.5}}}
//
// Each field of a task's day is a value of its own, read, written, renamed, merged and undone
// alike: a kind of value is a row of `kinds`. Parts not of this form, and fields of a later
// version, are passed over and kept.
class DayDetails : public MemberModel<DayDetails> {
public:
    // A note: text of at most `longest_note` characters, lines and all.
    static constexpr int longest_note = 1000;
    static bool is_note(const Json &value);
    // An amount: a number from 0 to `largest_amount`, kept to three decimal places.
    static constexpr double largest_amount = 1000000;
    static bool is_amount(const Json &value);
    static constexpr Field kinds[] = {{"note", &DayDetails::is_note},
                                      {"amount", &DayDetails::is_amount}};

    // A day key, a task, a field's name.
    using Key = std::tuple<std::string, std::string, std::string>;

    static constexpr const char *member_name = "day_details";

    static DayDetails read(const Json &member);
    // Writes the member where it differs, days and tasks in order; takes it out once nothing is
    // left in it.
    void write_into(Document &document) const;

    // The member's value for one day as it stands, passed-over parts and all; null when the day
    // has none.
    static Json day_value(const Document &document, const std::string &day);
    // What one day holds, read alone: a flip asks of today, not of a record of years.
    static DayDetails of_day(const Document &document, const std::string &day)
    {
        return read(Json{{day, day_value(document, day)}});
    }
    // Puts back a value `day_value` gave; a member of another form is left as it is.
    static void set_day_value(Document &document, const std::string &day, const Json &value);

    // The note of `task` on `day`; empty when it has none.
    QString note(const QDate &day, const QString &task) const;
    // False, and nothing changed, where the task's day already has that note. An empty note is
    // none.
    bool set_note(const QDate &day, const QString &task, const QString &note);
    // The amount of `task` on `day`; none when it has none.
    std::optional<double> amount(const QDate &day, const QString &task) const;
    // False, and nothing changed, where it stands so; the amount is rounded to three places.
    bool set_amount(const QDate &day, const QString &task, const std::optional<double> &amount);
    // Whether any task has a note on `day`.
    bool has_note_on(std::string_view day) const;
    // Puts the values of each old name of `renames` under its new name, all at once, in place of
    // what the new name had.
    void renamed(const std::map<std::string, std::string> &renames);

    std::map<Key, Json> values;

    friend bool operator==(const DayDetails &, const DayDetails &) = default;
};

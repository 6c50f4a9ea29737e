/*
 * Reads Loop's CSV in two shapes, the whole export or the single table of checkmarks, and writes a
 * TrackerList in the same form. For an export, the habits' rows come first and give each position
 * its habit; the folders' day files then find theirs by the number their path begins with. The
 * single table has names and values but no measures, so its numbers are counted and not kept. Both
 * readers gather what they cut or passed over in an Oddities object and put it into the list at
 * the end. Written values come from LoopBackup::value_of, so that both exports agree.
 */
#include "store/exchange/loop_csv.h"

#include "store/document/day_details.h"
#include "store/document/document.h"
#include "store/exchange/counted.h"
#include "store/exchange/csv_table.h"
#include "store/exchange/loop_backup.h"
#include "store/exchange/oddities.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LoopCsv", text);
}

const QString habits_file = QStringLiteral("Habits.csv");
const QString table_file = QStringLiteral("Checkmarks.csv");

// Text that is no ISO date gives an invalid day, just as a year out of range does, so the callers
// count both alike.
QDate day_of(const QString &text)
{
    const QDate day = QDate::fromString(text.trimmed(), Qt::ISODate);
    return within_kept_years(day) ? day : QDate();
}

// A day's value as Loop writes it, into `entry`; false for one it does not write.
bool read_value(const QString &text, const std::optional<TaskDetails::Measure> &measure,
                TrackerList::Day *entry)
{
    // The words are tried before the number, so a measured habit can have a skipped day too. A
    // number without a measure is refused, and so is one with a decimal point, since thousandths
    // are whole: "2500" is 2.5.
    const QString value = text.trimmed();
    if (value == u"YES_MANUAL")
        entry->done = true;
    else if (value == u"SKIP")
        entry->skipped = true;
    else if (value == u"YES_AUTO" || value == u"NO" || value == u"UNKNOWN" || value.isEmpty())
        return true;
    else if (bool number = false; measure && (value.toLongLong(&number), number)) {
        const double amount = double(value.toLongLong()) / 1000;
        if (amount < 0)
            return true; // unknown
        // `entry` is still untouched here, so the caller can count the value as unknown and keep
        // the day's note.
        if (amount > DayDetails::largest_amount)
            return false;
        entry->amount = amount;
        entry->done = measure->met_by(amount);
    } else {
        return false;
    }
    return true;
}

// A folder's name as Loop makes it: the position, and the name without what a file system
// may refuse.
QString folder_of(int position, const QString &name)
{
    // For position 3, "Read: 20 min" becomes "003 Read 20 min". A name with no permitted character
    // leaves the bare number, "003", once the space is trimmed, and `read` still recognises that
    // folder.
    static const QRegularExpression refused(QStringLiteral("[^ a-zA-Z0-9._-]+"));
    QString sane = name;
    sane.remove(refused);
    return QStringLiteral("%1 %2")
        .arg(position, 3, 10, QLatin1Char('0'))
        .arg(sane.left(100))
        .trimmed();
}

// Three decimals with the spare zeros taken off, but one left after the point: 2.5 goes from
// "2.500" to "2.5", and 8 from "8.000" to "8.0".
QString formatted(double number)
{
    QString text = QString::number(number, 'f', 3);
    while (text.endsWith(u'0') && !text.endsWith(u".0"))
        text.chop(1);
    return text;
}

// A day's value as Loop's CSV export writes it: a word, or a measured habit's number.
QString word_of(const TrackerList::Habit &habit, const TrackerList::Day &entry)
{
    // Asked first because value_of gives a skipped day the number 3, which a measured habit would
    // otherwise write as an amount.
    if (entry.skipped)
        return QStringLiteral("SKIP");
    const qlonglong value = LoopBackup::value_of(habit, entry);
    if (habit.measure)
        return value == LoopBackup::unknown ? QStringLiteral("UNKNOWN") : QString::number(value);
    return value == LoopBackup::yes_manual ? QStringLiteral("YES_MANUAL") : QStringLiteral("NO");
}

} // namespace

bool LoopCsv::is_one(const Files &files)
{
    return files.count(habits_file) > 0;
}

// Call it once is_one has said yes: `at` throws when "Habits.csv" is not among the files. An
// unreadable day file fails the whole read, while a single odd date or value is counted and passed
// over.
std::optional<TrackerList> LoopCsv::read(const Files &files, QString *error)
{
    QString problem;
    const std::optional<std::vector<QStringList>> rows =
        CsvTable::read(files.at(habits_file), &problem);
    if (!rows || rows->empty()) {
        *error = tr("it is a Loop CSV export whose \"Habits.csv\" can't be read: %1")
                     .arg(rows ? tr("it is empty") : problem);
        return std::nullopt;
    }
    // Columns are found by their heading, so their order is free. One that is missing gets -1, for
    // which `field` gives empty text; the name alone is required.
    const QStringList &header = rows->front();
    const auto column = [&header](const char *name) { return header.indexOf(QLatin1String(name)); };
    const qsizetype position = column("Position"), name = column("Name"), type = column("Type"),
                    question = column("Question"), description = column("Description"),
                    numerator = column("FrequencyNumerator"),
                    denominator = column("FrequencyDenominator"), colour = column("Color"),
                    unit = column("Unit"), target_type = column("Target Type"),
                    target = column("Target Value"), archived = column("Archived?");
    if (name < 0) {
        *error = tr("it is a Loop CSV export whose \"Habits.csv\" has no column \"Name\"");
        return std::nullopt;
    }
    TrackerList list;
    list.kind = tr("a Loop CSV export");
    Oddities odd;
    // Holds indexes into list.habits, not pointers, because the vector still grows while this is
    // filled.
    QHash<QString, size_t> by_position;
    int coloured = 0;
    for (size_t r = 1; r < rows->size(); ++r) {
        const QStringList &row = (*rows)[r];
        const auto field = [&row](qsizetype i) {
            return i >= 0 && i < row.size() ? row[i] : QString();
        };
        // A blank line arrives as one empty field, and would otherwise become a habit without a
        // name.
        if (row.size() == 1 && row[0].isEmpty())
            continue;
        TrackerList::Habit habit;
        habit.name = odd.habit_name(field(name));
        habit.archived = field(archived).trimmed() == u"true";
        habit.question = odd.cut(field(question), TaskDetails::longest_text);
        habit.description = odd.cut(field(description), TaskDetails::longest_text);
        // Text that is not a number gives 0, which fails the test below and leaves the habit
        // without a goal. 3 and 7 make a goal; 1 and 1, every day, do not.
        const int times = field(numerator).toInt(), days = field(denominator).toInt();
        if (times > 0 && days > times && days <= TaskDetails::longest_goal)
            habit.goal = TaskDetails::Goal{times, days};
        if (field(type).trimmed() == u"NUMERICAL") {
            habit.measure = TaskDetails::Measure{
                odd.cut(field(unit), TaskDetails::longest_unit),
                std::clamp(field(target).toDouble(), 0.0, double(DayDetails::largest_amount)),
                field(target_type).trimmed() == u"AT_MOST"};
        }
        coloured += !field(colour).trimmed().isEmpty();
        // The size before the push is the index the habit is about to get. The key is the position
        // as written, so "001" matches a folder beginning "001" but not one beginning "1". A
        // repeated position leads to the later habit.
        by_position.insert(field(position).trimmed(), list.habits.size());
        list.habits.push_back(std::move(habit));
    }
    // Each habit's own days, in the folder its position begins.
    static const QRegularExpression folder(QStringLiteral("^(\\d+)[^/]*/Checkmarks\\.csv$"));
    for (const auto &[path, content] : files) {
        const QRegularExpressionMatch match = folder.match(path);
        if (!match.hasMatch())
            continue;
        const auto found = by_position.constFind(match.captured(1));
        // A folder whose number has no row in "Habits.csv" is passed over.
        if (found == by_position.cend())
            continue;
        TrackerList::Habit &habit = list.habits[*found];
        const std::optional<std::vector<QStringList>> days = CsvTable::read(content, &problem);
        if (!days) {
            *error =
                tr("it is a Loop CSV export whose \"%1\" can't be read: %2").arg(path, problem);
            return std::nullopt;
        }
        // Row 0 holds the headings, so the days begin at 1; a file without rows adds nothing.
        for (size_t r = 1; r < days->size(); ++r) {
            const QStringList &row = (*days)[r];
            if (row.size() < 2)
                continue;
            const QDate day = day_of(row[0]);
            if (!day.isValid()) {
                ++odd.far_days;
                continue;
            }
            TrackerList::Day entry;
            if (!read_value(row[1], habit.measure, &entry))
                ++odd.unknown_values;
            entry.note = row.size() > 2 ? odd.cut(row[2], DayDetails::longest_note) : QString();
            // The first row with something in it takes the day. An empty row does not, so a later
            // one for the same day can still fill it. An amount of 0 counts as something.
            if ((entry.done || entry.skipped || entry.amount || !entry.note.isEmpty()) &&
                !habit.days.count(day))
                habit.days.emplace(day, std::move(entry));
        }
    }
    if (coloured > 0)
        list.not_carried.append(
            counted(coloured, "the colour of %n habit", "the colours of %n habits"));
    odd.put_into(list.passed_over);
    return list;
}

bool LoopCsv::is_table(const QByteArray &text)
{
    return CsvTable::begins_with(text, "Date,");
}

// The headings become habits and the rows their days. With no types or notes in the table, the
// habits are all yes-or-no ones.
std::optional<TrackerList> LoopCsv::read_table(const QByteArray &text, QString *error)
{
    QString problem;
    const std::optional<std::vector<QStringList>> rows = CsvTable::read(text, &problem);
    if (!rows) {
        *error = tr("it is a table of Loop's checkmarks that can't be read: %1").arg(problem);
        return std::nullopt;
    }
    TrackerList list;
    list.kind = tr("a table of Loop's checkmarks");
    Oddities odd;
    QStringList header = rows->front();
    // Left in, the empty last heading would become one more habit.
    if (!header.isEmpty() && header.last().isEmpty())
        header.removeLast(); // Loop ends each row with a comma
    for (qsizetype i = 1; i < header.size(); ++i)
        list.habits.push_back(TrackerList::Habit{.name = odd.habit_name(header[i])});
    for (size_t r = 1; r < rows->size(); ++r) {
        const QStringList &row = (*rows)[r];
        const QDate day = day_of(row[0]);
        if (!day.isValid()) {
            // A blank line is passed over without being counted as a day out of range.
            if (!(row.size() == 1 && row[0].isEmpty()))
                ++odd.far_days;
            continue;
        }
        // Column 0 is the date, so column i belongs to habit i - 1. Stopping at the shorter of the
        // two also leaves out the empty cell that ends a row, as the header has lost its own.
        for (qsizetype i = 1; i < std::min(row.size(), header.size()); ++i) {
            TrackerList::Day entry;
            bool number = false;
            // Just the flag matters. Without this test read_value would refuse the number and it
            // would be counted among the unknown values, not as an amount that lacks its measure.
            row[i].trimmed().toLongLong(&number);
            if (number)
                ++odd.amounts_without_measure;
            else if (!read_value(row[i], std::nullopt, &entry))
                ++odd.unknown_values;
            if (entry.done || entry.skipped)
                list.habits[size_t(i - 1)].days.emplace(day, entry);
        }
    }
    odd.put_into(list.passed_over);
    return list;
}

// Builds the habits' table and the day files in one pass, so that both take their number from the
// same index.
std::vector<std::pair<QString, QByteArray>> LoopCsv::files_of(const TrackerList &list,
                                                              const QDate &today)
{
    QByteArray habits = CsvTable::row({"Position", "Name", "Type", "Question", "Description",
                                       "FrequencyNumerator", "FrequencyDenominator", "Color",
                                       "Unit", "Target Type", "Target Value", "Archived?"});
    std::vector<std::pair<QString, QByteArray>> files;
    for (size_t i = 0; i < list.habits.size(); ++i) {
        const TrackerList::Habit &habit = list.habits[i];
        const TaskDetails::Goal goal = habit.goal.value_or(TaskDetails::Goal{1, 1});
        const bool measured = habit.measure.has_value();
        // The position is i + 1 in three digits, "001" for the first, the same number folder_of
        // puts before the name; `read` joins the two by it. The colour is the same for all habits,
        // as the list carries none.
        habits += CsvTable::row(
            {QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), habit.name,
             measured ? QStringLiteral("NUMERICAL") : QStringLiteral("YES_NO"), habit.question,
             habit.description, QString::number(goal.times), QString::number(goal.days),
             QStringLiteral("#FF8F00"), measured ? habit.measure->unit : QString(),
             measured
                 ? (habit.measure->at_most ? QStringLiteral("AT_MOST") : QStringLiteral("AT_LEAST"))
                 : QString(),
             measured ? formatted(habit.measure->target) : QString(),
             habit.archived ? QStringLiteral("true") : QStringLiteral("false")});
        QByteArray days = CsvTable::row({"Date", "Value", "Notes"});
        // Walked backwards to put the newest day first. Just the days with an entry get a row, and
        // those after `today` are left out.
        for (auto day = habit.days.rbegin(); day != habit.days.rend(); ++day) {
            if (day->first <= today)
                days += CsvTable::row({QString::fromLatin1(day_key(day->first)),
                                       word_of(habit, day->second), day->second.note});
        }
        files.emplace_back(folder_of(int(i + 1), habit.name) + QStringLiteral("/Checkmarks.csv"),
                           std::move(days));
    }
    // Put in front after the loop, because its rows are complete only then.
    files.emplace(files.begin(), habits_file, std::move(habits));
    files.emplace_back(table_file, table_of(list, today));
    return files;
}

// Unlike the habits' own files, this has a row for every date from `today` back to the oldest
// entry: with today 10 May and the first entry on 8 May, three rows. Without entries it is the
// single row of `today`.
QByteArray LoopCsv::table_of(const TrackerList &list, const QDate &today)
{
    QStringList header{QStringLiteral("Date")};
    QDate oldest = today;
    for (const TrackerList::Habit &habit : list.habits) {
        header.append(habit.name);
        if (!habit.days.empty())
            oldest = std::min(oldest, habit.days.begin()->first);
    }
    header.append(QString()); // Loop ends each row with a comma
    QByteArray table = CsvTable::row(header);
    for (QDate day = today; day >= oldest; day = day.addDays(-1)) {
        QStringList row{QString::fromLatin1(day_key(day))};
        for (const TrackerList::Habit &habit : list.habits) {
            const auto entry = habit.days.find(day);
            // A habit counts as on the list from its first entry, and an archived one no further
            // than its last. The test for empty days comes first because begin and rbegin have
            // nothing to point at in an empty map.
            const bool on_list = !habit.days.empty() && day >= habit.days.begin()->first &&
                                 (!habit.archived || day <= habit.days.rbegin()->first);
            // A day without an entry is "NO" for a yes-or-no habit that was on the list then. For
            // a measured habit, or outside that span, it is "UNKNOWN".
            row.append(entry != habit.days.end()   ? word_of(habit, entry->second)
                       : on_list && !habit.measure ? QStringLiteral("NO")
                                                   : QStringLiteral("UNKNOWN"));
        }
        // Matches the empty heading at the end, so rows and header have the same number of cells.
        row.append(QString());
        table += CsvTable::row(row);
    }
    return table;
}

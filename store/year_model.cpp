/*
 * Turns the figures into texts and table cells for a map of days. Showing a year or the weeks to
 * today sets the date range and fills a fixed grid through `day_of`, which works out each day's
 * kind, step and texts once; `data` then only reads what is stored. The grid is one vector that
 * runs down each week's column, so a cell is found at column * 7 + row, and `place_of` turns a
 * date back into that place. Changed figures show only after a range or a single day is taken
 * again.
 */
#include "store/year_model.h"

#include <QCoreApplication>
#include <QLocale>

QString day_text(const Figures &figures, const QDate &day, NoteLength note_length)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("YearMap", text); };
    const QString date =
        day == figures.today() ? tr("%1 (today)").arg(shown_date(day)) : shown_date(day);
    switch (figures.kind_of(day)) {
    case Figures::DayKind::Tracked:
        // Only a tracked day goes on to the count of done and due at the end; the other kinds
        // return their own text here.
        break;
    case Figures::DayKind::NoTasks:
        return tr("%1 \u00b7 not tracked: no tasks on the list").arg(date);
    case Figures::DayKind::DayOff: {
        QString off = tr("%1 \u00b7 day off").arg(date);
        if (std::optional<QString> note = figures.days_off().day_off(day);
            note && !note->isEmpty()) {
            // A note edited into the file at length would widen the window's one-line heading.
            if (note_length == NoteLength::Shown && note->size() > DaysOff::longest_note)
                *note = note->left(DaysOff::longest_note - 1) + QChar(0x2026);
            off = tr("%1 \u00b7 day off: %2").arg(date, *note);
        }
        // Done anyway: counted in the tasks' own figures.
        if (const int done = figures.done_count(day); done > 0)
            return tr("%1 \u00b7 %2 done").arg(off).arg(done);
        return off;
    }
    case Figures::DayKind::NotTracked:
        return tr("%1 \u00b7 not tracked").arg(date);
    case Figures::DayKind::AfterToday:
        return tr("%1 \u00b7 after today").arg(date);
    case Figures::DayKind::LeftOut:
        return tr("%1 \u00b7 left out: its entry is not a list of task names").arg(date);
    }
    return tr("%1 \u00b7 %2 of %3 done")
        .arg(date)
        .arg(figures.done_count(day))
        .arg(figures.due_count(day));
}

QString first_line(const QString &note, int longest)
{
    const QString line = note.section(u'\n', 0, 0);
    // The second check notices text on later lines. The trimmed length is used so that a trailing
    // line break alone brings no ellipsis: "closed\n" gives "closed", while "a\nb" gives "a" with
    // an ellipsis.
    if (line.size() > longest || line.size() < note.trimmed().size())
        return line.left(longest - 1) + QChar(0x2026);
    return line;
}

QString day_notes_text(const Figures &figures, const QDate &day, NoteLength note_length)
{
    const std::string key = day_key(day);
    const DayDetails &details = figures.day_details();
    if (!details.has_note_on(key))
        return {};
    QStringList lines;
    QStringList tasks = figures.tasks_on(day);
    // The day's list comes first to set the order. This pass goes through the details of every
    // day, and the key picks out those of this one.
    for (const auto &[found, value] : details.values) {
        const QString task = QString::fromStdString(std::get<1>(found));
        if (std::get<0>(found) == key && std::get<2>(found) == "note" && !tasks.contains(task))
            tasks.append(task); // a note on a task the day's list no longer names
    }
    for (const QString &task : tasks) {
        QString note = details.note(day, task);
        if (note.isEmpty())
            continue;
        if (note_length == NoteLength::Shown)
            note = first_line(note, DaysOff::longest_note);
        // Both values go in with one call, so a "%2" within a task's name is left as it is.
        lines.append(QCoreApplication::translate("YearMap", "%1: %2").arg(task, note));
    }
    return lines.join(u'\n');
}

YearModel::YearModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void YearModel::show_year(int year, const Figures &figures)
{
    shown_year = year;
    const QDate january_1(year, 1, 1);
    show_days(january_1.addDays(-days_before_january_1(year)), january_1, QDate(year, 12, 31),
              figures);
}

void YearModel::show_weeks_to_today(const Figures &figures)
{
    shown_year = 0;
    const QDate today = figures.today();
    // Qt counts weekdays from 1 for Monday to 7 for Sunday, and the added 7 keeps the remainder
    // from going negative. On a Wednesday with weeks from Sunday, (3 - 7 + 7) % 7 goes back 3
    // days.
    const QDate this_week =
        today.addDays(-((today.dayOfWeek() - QLocale().firstDayOfWeek() + 7) % 7));
    // The first column stays empty: 53 weeks, as the map is as wide as a year can touch.
    const QDate first_cell = this_week.addDays(-7 * (weeks - 1));
    // The last week is shown whole, so its cells can hold days after today.
    show_days(first_cell, first_cell.addDays(7), this_week.addDays(6), figures);
}

void YearModel::show_days(const QDate &first_cell, const QDate &from, const QDate &to,
                          const Figures &figures)
{
    start = first_cell;
    first = from;
    last = to;
    // All 54 columns are filled again whatever the range. A leap year with 6 days before January 1
    // needs 6 + 366 = 372 cells, one more than 53 weeks hold.
    for (int place = 0; place < 7 * weeks; ++place) {
        const QDate date = start.addDays(place);
        // A cell out of range gets a `Day` without a date, which clears what an earlier range left
        // there and makes `data` and `flags` treat it as blank.
        days[place] = first <= date && date <= last ? day_of(date, figures) : Day();
    }
    // The shape stays: the view keeps its current cell, and is painted once.
    emit dataChanged(index(0, 0), index(6, weeks - 1));
}

// Only this cell is worked out again; the others keep their texts and their mark for today. A day
// that is not shown is ignored.
void YearModel::show_day_again(const QDate &day, const Figures &figures)
{
    const int place = place_of(day);
    if (place < 0)
        return;
    days[place] = day_of(day, figures);
    const QModelIndex cell = index(place % 7, place / 7);
    emit dataChanged(cell, cell);
}

QModelIndex YearModel::index_of(const QDate &day) const
{
    const int place = place_of(day);
    return place < 0 ? QModelIndex() : index(place % 7, place / 7);
}

// When January 1 is a Sunday and weeks start on Monday, (7 - 1 + 7) % 7 gives 6 blank cells; with
// weeks from Sunday it gives 0.
int YearModel::days_before_january_1(int year)
{
    return (QDate(year, 1, 1).dayOfWeek() - QLocale().firstDayOfWeek() + 7) % 7;
}

int YearModel::step_of(int done, int due)
{
    // Checked before the full step, so that 0 of 0 gives 0 and not 4.
    if (done <= 0 || due <= 0)
        return 0;
    if (done >= due)
        return 4;
    // Multiplying instead of dividing keeps the limits exact in whole numbers. Of 7 due, 3 done
    // gives 1 (6 < 7), 5 gives 2 (20 < 21) and 6 gives 3 (24 against 21).
    if (2 * done < due)
        return 1;
    return 4 * done < 3 * due ? 2 : 3;
}

int YearModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 7;
}

int YearModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : weeks;
}

QVariant YearModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The index must be one of this model's own, as row and column are not checked against the
    // grid.
    const Day &day = days[index.column() * 7 + index.row()];
    if (!day.date.isValid())
        return {};
    switch (role) {
    case DateRole:
        return day.date;
    case KindRole:
        return static_cast<int>(day.kind);
    case StepRole:
        return day.step;
    case TodayRole:
        return day.today;
    case NoteRole:
        return day.noted;
    case Qt::ToolTipRole:
        return day.shown;
    case Qt::AccessibleTextRole:
        return day.text;
    default:
        return {};
    }
}

Qt::ItemFlags YearModel::flags(const QModelIndex &index) const
{
    // A day ahead is listed and heard too: a holiday is entered ahead.
    if (!index.isValid() || !days[index.column() * 7 + index.row()].date.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant YearModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Vertical || role != Qt::DisplayRole || section < 0 || section >= 7)
        return {};
    const int first_weekday = QLocale().firstDayOfWeek();
    // The weekday is shifted to count from 0, wrapped and shifted back. With Sunday first, section
    // 0 gives 6 % 7 + 1 = 7, Sunday, and section 1 gives 7 % 7 + 1 = 1, Monday.
    return QLocale().dayName((first_weekday - 1 + section) % 7 + 1, QLocale::ShortFormat);
}

YearModel::Day YearModel::day_of(const QDate &date, const Figures &figures)
{
    Day day;
    day.date = date;
    day.kind = figures.kind_of(date);
    // Days of other kinds keep step 0, even a day off on which something was done.
    if (day.kind == Figures::DayKind::Tracked)
        day.step = step_of(figures.done_count(date), figures.due_count(date));
    day.today = date == figures.today();
    day.text = day_text(figures, date);
    // Only notes are cut: the other texts are worked out once.
    day.shown = day.kind == Figures::DayKind::DayOff ? day_text(figures, date, NoteLength::Shown)
                                                     : day.text;
    day.noted = figures.day_details().has_note_on(day_key(date));
    // The notes are added after `shown` was copied from `text`, so each text gets them at its own
    // length.
    if (day.noted) {
        day.text += u'\n' + day_notes_text(figures, date, NoteLength::Whole);
        day.shown += u'\n' + day_notes_text(figures, date, NoteLength::Shown);
    }
    return day;
}

int YearModel::place_of(const QDate &day) const
{
    // The check is against the days shown, not the first cell, so the blank cells before `first`
    // give -1 too. So does any day before a range was first set.
    if (!first.isValid() || day < first || day > last)
        return -1;
    return static_cast<int>(start.daysTo(day));
}

#pragma once

#include "store/figures.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QString>

#include <vector>

// How much of a day off's note a day's text holds: all of it, for a screen reader, or what a
// one-line heading and a tooltip show.
enum class NoteLength { Whole, Shown };
// What a day says, as the map's tooltip, to a screen reader and over the day's list: its date,
// whether it is today, and how many of that day's tasks were done, or why it is not judged.
QString day_text(const Figures &figures, const QDate &day, NoteLength note = NoteLength::Whole);
// A note as one line shows it: its first line, at most `longest` characters, an ellipsis where
// anything is left out.
QString first_line(const QString &note, int longest);
// The notes on the day's tasks, a line each ("Swim: pool closed"), in the order of the day's
// list; empty when there are none. Shown, each is its first line, cut as a day off's note.
QString day_notes_text(const Figures &figures, const QDate &day, NoteLength note);

// Days as a table: a column per week, a row per weekday from the locale's first day of the
// week, each cell a day with what the figures say of it: a calendar year (none at its ends),
// or the 53 weeks that end with today's, today in the last column. What it shows is taken from
// the figures when days are shown, so the figures may be made anew after.
class YearModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        DateRole = Qt::UserRole, // QDate; none outside the year
        KindRole,                // Figures::DayKind, as int
        StepRole,                // of a day judged: 0 none done, 1 under half, 2 half or more,
                                 // 3 three quarters or more, 4 all
        TodayRole,               // bool
        NoteRole,                // bool: a task has a note on the day
    };
    // Qt::AccessibleTextRole holds the day's whole text, Qt::ToolTipRole the text a tooltip
    // shows.
    static constexpr int weeks = 54; // the most columns a year can touch

    explicit YearModel(QObject *parent = nullptr);

    // The calendar year shown; 0 while the weeks to today are.
    int year() const { return shown_year; }
    void show_year(int year, const Figures &figures);
    void show_weeks_to_today(const Figures &figures);
    QDate first_day() const { return first; }
    QDate last_day() const { return last; }
    // Takes one day again, where only its entry changed.
    void show_day_again(const QDate &day, const Figures &figures);

    // The cell of a day shown; invalid for any other.
    QModelIndex index_of(const QDate &day) const;
    // How many cells of the first week belong to the year before.
    static int days_before_january_1(int year);
    // The step of `done` out of `due`, as StepRole has it.
    static int step_of(int done, int due);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Day {
        QDate date; // invalid outside the year
        Figures::DayKind kind = Figures::DayKind::AfterToday;
        int step = 0;
        bool today = false;
        bool noted = false;
        QString text;  // whole
        QString shown; // its note cut as a tooltip shows it
    };
    static Day day_of(const QDate &date, const Figures &figures);
    // Shows the days from `from` to `to`, the first cell on `first_cell`.
    void show_days(const QDate &first_cell, const QDate &from, const QDate &to,
                   const Figures &figures);
    int place_of(const QDate &day) const;

    int shown_year = 0;
    QDate start, first, last; // of the first cell, the first day and the last shown
    std::vector<Day> days = std::vector<Day>(7 * weeks); // down each week's column
};

#pragma once

#include "store/figures.h"

#include <QTableWidget>

class MonthRuler;

// A year of days as a heat map: a column per week, a row per weekday from the locale's first
// day of the week, each day coloured by how much of its list was done on it and ringed when it
// is today. The arrow keys move over the days, into the years around too; a click or Enter on
// a day chooses it.
class YearMap : public QTableWidget {
    Q_OBJECT
public:
    explicit YearMap(QWidget *parent = nullptr);

    // The month names, each over the week its first day falls in; to be placed above the map.
    QWidget *month_ruler() const;
    // What each colour stands for; to be placed below the map.
    static QWidget *make_legend();
    // What a day's cell says, as tooltip and to a screen reader: its date, whether it is
    // today, and how many of that day's tasks were done, or why it is not judged.
    static QString day_text(const Figures &figures, const QDate &day);

    int year() const { return shown_year; }
    // Shows a year, its current cell on `current_day` when that is of the year, else on today
    // or the year's last day.
    void show_year(int year, const Figures &figures, const QDate &current_day = {});
    // Paints one day again, where only its entry changed.
    void show_day_again(const QDate &day, const Figures &figures);

    // The day of a cell; invalid for a cell outside the year.
    QDate date_at(const QTableWidgetItem *cell) const;
    // The cell of a day of the year shown; none for a day of another year.
    QTableWidgetItem *item_of(const QDate &day) const;

signals:
    void day_chosen(const QDate &day);
    // The keys asked to move to `day`, which may be in another year or after today.
    void day_wanted(const QDate &day);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Where a day of the year shown stands, counting down the weeks' columns.
    int index_of(const QDate &day) const;
    void fill_day(QTableWidgetItem *cell, const QDate &day, const Figures &figures);

    MonthRuler *months;
    int shown_year = 0;
};

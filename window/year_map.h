#pragma once

#include "store/figures.h"
#include "store/year_model.h"

#include <QTableView>

class MonthRuler;

// A year of days as a heat map over a `YearModel`: each day coloured by how much of its list
// was done on it, striped when nothing was due, outlined when not judged, and ringed when it
// is today. The arrow keys move over the days, into the years around too; a click or Enter on
// a day chooses it.
class YearMap : public QTableView {
    Q_OBJECT
public:
    explicit YearMap(QWidget *parent = nullptr);

    // The month names, each over the week its first day falls in; to be placed above the map.
    QWidget *month_ruler() const;
    // What each colour stands for; to be placed below the map.
    static QWidget *make_legend();

    // The calendar year shown; 0 while the weeks to today are.
    int year() const { return days->year(); }
    QDate first_day() const { return days->first_day(); }
    QDate last_day() const { return days->last_day(); }
    // Shows a year, or the 53 weeks to today, its current cell on `chosen_day` when that is
    // shown, else on today or the last day shown.
    void show_year(int year, const Figures &figures, const QDate &chosen_day = {});
    void show_weeks_to_today(const Figures &figures, const QDate &chosen_day = {});
    // Paints one day again, where only its entry changed.
    void show_day_again(const QDate &day, const Figures &figures);

    // The day of a cell; invalid for a cell outside the year.
    static QDate date_at(const QModelIndex &cell);
    // The cell of a day of the year shown; invalid for a day of another year.
    QModelIndex index_of(const QDate &day) const { return days->index_of(day); }
    QDate current_day() const { return date_at(currentIndex()); }
    void set_current_day(const QDate &day) { setCurrentIndex(index_of(day)); }

signals:
    void day_chosen(const QDate &day);
    // The keys asked to move to `day`, which may be in another year or after today.
    void day_wanted(const QDate &day);
    // The cursor moved to `day`.
    void current_day_changed(const QDate &day);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The months over the days shown, and the current cell.
    void shown(const Figures &figures, const QDate &chosen_day);

    YearModel *days;
    MonthRuler *months;
};

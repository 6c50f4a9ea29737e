#pragma once

#include "store/figures.h"
#include "store/record_edits.h"

#include <QWidget>

#include <optional>

class DayView;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class TaskFiguresTable;
class TaskPictures;
class YearMap;

// A window for looking back: the days of the last twelve months, or of a calendar year, as a
// heat map, one day's tasks, the days with every task done, each task's streaks and counts, and
// its pictures. It
// changes nothing itself: a mark flipped in the day view is asked of whoever keeps the record, and
// shown once it is made.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget *parent);

    // Shows the record of `document` as it stands on `today`; called again on every change.
    void show_document(const Document &document, const QDate &today);
    // The same after a change of today's entry alone.
    void show_entry_change(const Document &document, const QDate &today);

    // The calendar year shown; 0 while the last twelve months are, as the window opens.
    int year() const;
    void show_year(int year);
    void show_last_months();
    void show_day(const QDate &day);
    // Makes `day` the map's current day, in the days shown if it is one of them, else in its
    // year; kept between the first year and the end of this one.
    void go_to_day(const QDate &day);
    // Says, below the rest, what was last merged from elsewhere; nothing when empty.
    void show_merge_note(const QString &note);

signals:
    // A task's check box in the day view was flipped; whoever keeps the record decides.
    void mark_wanted(const QDate &day, const QString &name, bool done);
    void skip_wanted(const QDate &day, const QString &name, bool skip);
    void days_off_wanted(const QDate &from, const QDate &to, const std::optional<QString> &note);
    void task_settings_wanted(const QString &name, const TaskSettings &settings);
    void note_wanted(const QDate &day, const QString &name, const QString &note);
    void amount_wanted(const QDate &day, const QString &name, const std::optional<double> &amount);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build_year_row(QVBoxLayout *layout);
    void build_map(QVBoxLayout *layout);
    void build_day_view(QHBoxLayout *layout);
    void build_tables(QHBoxLayout *layout);
    void set_tab_order();
    void show_tables();
    void show_pictures();
    void ask_for_days_off();
    void ask_for_task(const QString &name);
    void ask_for_note(const QDate &day, const QString &name);
    void ask_for_amount(const QDate &day, const QString &name);

    std::optional<Figures> figures;
    QDate shown_day;

    QToolButton *previous_year = nullptr;
    QToolButton *next_year = nullptr;
    QToolButton *days_off_button = nullptr;
    QLabel *year_label = nullptr;
    YearMap *map = nullptr;
    DayView *day_view = nullptr;
    QLabel *left_out_label = nullptr;
    QLabel *perfect_days_label = nullptr;
    TaskFiguresTable *task_table = nullptr;
    TaskPictures *pictures = nullptr;
    QLabel *removed_label = nullptr;
    TaskFiguresTable *removed_table = nullptr;
    QLabel *merge_label = nullptr;
};

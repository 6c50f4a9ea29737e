#pragma once

#include "store/history.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QToolButton;
class QVBoxLayout;
class TaskFiguresTable;
class YearMap;

// A window for looking back: a year of days as a heat map, one day's tasks, the days with every
// task done, and each task's streaks and counts. It only reads: it never writes the file or
// changes the document.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget *parent);

    // Shows the record of `document` as it stands on `today`; called again on every change.
    void show_document(const Document &document, const QDate &today);
    // The same after a change of today's entry alone.
    void show_entry_change(const Document &document, const QDate &today);

    int year() const;
    void show_year(int year);
    void show_day(const QDate &day);
    // Makes `day` the map's current day, in its year; kept between the first year and today.
    void go_to_day(const QDate &day);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build_year_row(QVBoxLayout *layout);
    void build_map(QVBoxLayout *layout);
    void build_day_view(QHBoxLayout *layout);
    void build_tables(QHBoxLayout *layout);
    void set_tab_order();
    void show_tables();
    void add_day_item(const QString &text, const QString &spoken);

    std::optional<History> history;
    QDate shown_day;

    QToolButton *previous_year = nullptr;
    QToolButton *next_year = nullptr;
    QLabel *year_label = nullptr;
    YearMap *map = nullptr;
    QLabel *day_label = nullptr;
    QListWidget *day_list = nullptr;
    QLabel *left_out_label = nullptr;
    QLabel *perfect_days_label = nullptr;
    TaskFiguresTable *task_table = nullptr;
    QLabel *removed_label = nullptr;
    TaskFiguresTable *removed_table = nullptr;
};

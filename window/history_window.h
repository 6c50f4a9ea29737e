#pragma once

#include "store/history.h"

#include <QWidget>

#include <optional>

class QLabel;
class QListWidget;
class QTableWidget;
class QToolButton;
class QTableWidgetItem;
class MonthRuler;

// A window for looking back: a year of days as a heat map, one day's tasks, and each task's
// streaks and counts. It only reads: it never writes the file or changes the document.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget *parent);

    // Shows the record of `document` as it stands on `today`; called again on every change.
    void show_document(const Document &document, const QDate &today);
    // The same after a change of today's entry alone.
    void show_entry_change(const Document &document, const QDate &today);

    int year() const { return shown_year; }
    void show_year(int year);
    void show_day(const QDate &day);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build_year_row(class QVBoxLayout *layout);
    void build_map(class QHBoxLayout *layout);
    void build_tables(class QVBoxLayout *layout);
    void fill_map();
    void fill_day(QTableWidgetItem *item, const QDate &day);
    void fill_tables();
    QString day_text(const QDate &day) const;

    std::optional<History> history;
    int shown_year = 0;
    QDate shown_day;

    QToolButton *previous_year = nullptr;
    QToolButton *next_year = nullptr;
    QLabel *year_label = nullptr;
    MonthRuler *months = nullptr;
    QTableWidget *map = nullptr;
    QLabel *day_label = nullptr;
    QListWidget *day_list = nullptr;
    QLabel *left_out_label = nullptr;
    QTableWidget *task_table = nullptr;
    QLabel *removed_label = nullptr;
    QTableWidget *removed_table = nullptr;
};

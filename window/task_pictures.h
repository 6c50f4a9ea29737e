#pragma once

#include "store/figures.h"
#include "store/task_tallies.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QToolButton;
class TallyChart;

// The pictures of a task, or of all tasks together, over the days the map shows: done per week
// and per month as bars against the days due, done by weekday, and a measured task's amounts as
// a line against its target. "Show as Table" gives the same figures as a table, which a screen
// reader reads, and "Show as Picture" the picture again.
class TaskPictures : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Weeks, Months, Weekdays, Amounts };

    explicit TaskPictures(QWidget *parent = nullptr);

    // Counts again from `figures`, which the window keeps, over `first` to `last`: after every
    // change, and when the map shows other days.
    void show_figures(const Figures &figures, const QDate &first, const QDate &last);
    // Shows a task's pictures; empty for all tasks together.
    void choose_task(const QString &name);
    QString task() const;
    Kind kind() const;
    // The figures drawn, as the table holds them: a row each, its columns' texts.
    QList<QStringList> shown_rows() const;
    // Where Tab enters it and leaves it.
    QWidget *first_in_tab_order() const;
    QWidget *last_in_tab_order() const;

private:
    void fill_task_box();
    void show_tallies();
    void show_table();

    const Figures *figures = nullptr;
    QDate first, last;
    std::optional<TaskTallies> tallies;
    QStringList listed, listed_removed; // as the box holds them

    QComboBox *task_box = nullptr;
    QTabBar *kinds = nullptr;
    QToolButton *table_button = nullptr;
    QLabel *summary = nullptr;
    QStackedWidget *pages = nullptr;
    TallyChart *chart = nullptr;
    QTableWidget *table = nullptr;
};

#pragma once

#include "store/due_rule.h"
#include "window/task_row.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ListViewport;

// The list of tasks in its frame: one row per task with its mark, a scroll bar, and the
// selected task, highlighted and scrolled into view. Selecting is the list's own business;
// a flip is only asked for.
class TaskList : public QFrame {
    Q_OBJECT
public:
    explicit TaskList(QWidget *parent = nullptr);

    // Shows `tasks` in list order, those in `marks` marked. The view comes back to the share
    // of the list it showed, not to the same row.
    void show_tasks(const QStringList &tasks, const QSet<QString> &marks);
    // Shows the marks on the rows as they stand.
    void show_marks(const QSet<QString> &marks);
    // Says on each row why its task is not due today, if it is not; the main window counts
    // such tasks as any, and only says so. A task marked done today is done, whatever else the
    // file says of it (a hand edit may leave it skipped too). Before that a row says what
    // `details` has of its task (its question, description, today's amount: "5 of 8 glasses").
    void show_days_off(const DueRule &rule, const QDate &today, const QSet<QString> &marks,
                       const QHash<QString, QString> &details = {});

    const std::optional<QString> &selected() const { return selected_task; }
    // Highlights the task's row and scrolls it into view a moment later.
    void select(const QString &name);
    // Forgets the selection; says nothing, as the task is gone.
    void clear_selection();

signals:
    void selection_changed(const QString &name);
    void flip_requested(const QString &name);

private:
    void place_rows(qsizetype from);
    void scroll_to(const QString &name);
    void defer(int msec, const std::function<void()> &work);

    ListViewport *list_view;
    QWidget *list_rows;
    TaskRow::Metrics row_metrics;
    QList<TaskRow *> rows; // in list order
    QHash<QString, TaskRow *> row_of;
    QSet<TaskRow *> noted; // rows showing a note: a list of thousands has few
    std::optional<QString> selected_task;
};

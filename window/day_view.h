#pragma once

#include <QDate>
#include <QSet>
#include <QWidget>

class DayDetails;
class TaskDetails;
class Figures;
class QLabel;
class QListWidget;
class QListWidgetItem;

// One day of the history: its heading, and its tasks with check boxes, done, skipped (half
// ticked) or not. A check box flipped, or S, asks for the change; nothing changes here.
class DayView : public QWidget {
    Q_OBJECT
public:
    explicit DayView(QWidget *parent = nullptr);

    // Shows `day` of `figures`; the same day shown anew keeps the row the keys were on.
    void show_day(const Figures &figures, const QDate &day);
    QDate day() const { return shown_day; }
    // The list of tasks, for the window's order of Tab.
    QWidget *task_list() const;

signals:
    void mark_wanted(const QDate &day, const QString &name, bool done);
    void skip_wanted(const QDate &day, const QString &name, bool skip);
    // When a task on today's list is due: its weekdays or its goal.
    void task_wanted(const QString &name);
    // A note on the task's day, typed anew.
    void note_wanted(const QDate &day, const QString &name);
    // A measured task's amount on the day, typed anew: its box asks for it.
    void amount_wanted(const QDate &day, const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill(const Figures &figures, const QDate &day);
    void add_item(const QString &name, const QString &text, const QString &spoken,
                  Qt::CheckState state, bool changeable, bool listed_now);
    void ask_for_note(const QListWidgetItem *item);
    void ask_for_mark(QListWidgetItem *item);
    void ask_for_skip(const QListWidgetItem *item);
    void show_menu(const QPoint &position);

    QDate shown_day;
    bool skippable = false; // a day before the first recorded one is judged against no list
    const DayDetails *details = nullptr;   // of the figures shown
    const TaskDetails *settings = nullptr; // of the figures shown
    QSet<QString> on_the_days_list;        // the tasks a note may go on
    QLabel *day_label;
    QListWidget *day_list;
};

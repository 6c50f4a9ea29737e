#pragma once

#include "store/document/days_off.h"
#include "store/document/task_details.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// "Task": when a task is due from today on: every day, on chosen weekdays (one box each, in
// the order the locale's week runs, at least one), or a number of times in a number of days,
// with what that means said by today's example.
class TaskDialog : public QDialog {
    Q_OBJECT
public:
    // How often the task was done in the `days` days that end today.
    using DoneIn = std::function<int(int days)>;
    TaskDialog(const QString &task, DaysOff::Weekdays weekdays,
               const std::optional<TaskDetails::Goal> &goal, DoneIn done_in, QWidget *parent);

    // Every day where a goal is chosen.
    DaysOff::Weekdays weekdays() const;
    std::optional<TaskDetails::Goal> goal() const;

private:
    void explain();

    QString task;
    DoneIn done_in;
    QRadioButton *every_day, *on_weekdays, *times_in_days;
    std::array<QCheckBox *, 7> boxes{}; // by day of the week, Monday first
    QSpinBox *times, *days;
    QLabel *meaning;
    QPushButton *ok = nullptr;
};

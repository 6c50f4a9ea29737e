#pragma once

#include "store/record_edits.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

// "Task": when a task is due from today on: every day, on chosen weekdays (one box each, in
// the order the locale's week runs, at least one), or a number of times in a number of days,
// with what that means said by today's example; and whether it is measured, in a unit, with a
// target to reach or to stay under; and a question and a description, shown in its row's
// tooltip. Renaming it is "Rename…", as everywhere.
class TaskDialog : public QDialog {
    Q_OBJECT
public:
    // How often the task was done in the `days` days that end today.
    using DoneIn = std::function<int(int days)>;
    TaskDialog(const QString &task, const TaskSettings &settings, DoneIn done_in, QWidget *parent);

    // Weekdays: every day where a goal is chosen.
    TaskSettings settings() const;

private:
    DaysOff::Weekdays weekdays() const;
    void add_measure(QVBoxLayout *layout, const std::optional<TaskDetails::Measure> &measure);
    void explain();

    QString task;
    DoneIn done_in;
    QRadioButton *every_day, *on_weekdays, *times_in_days;
    std::array<QCheckBox *, 7> boxes{}; // by day of the week, Monday first
    QSpinBox *times, *days;
    QLabel *meaning;
    QLineEdit *question = nullptr;
    QPlainTextEdit *description = nullptr;
    QGroupBox *measured = nullptr;
    QLineEdit *unit = nullptr;
    QComboBox *bound = nullptr;
    QDoubleSpinBox *target = nullptr;
    QPushButton *ok = nullptr;
};

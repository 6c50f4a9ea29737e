#pragma once

#include "store/document/days_off.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QPushButton;

// "Weekdays": the days of the week a task is due, one box each, in the order the locale's week
// runs. At least one must be chosen.
class WeekdaysDialog : public QDialog {
    Q_OBJECT
public:
    WeekdaysDialog(const QString &task, DaysOff::Weekdays weekdays, QWidget *parent);

    DaysOff::Weekdays weekdays() const;

private:
    std::array<QCheckBox *, 7> boxes{}; // by day of the week, Monday first
    QPushButton *ok = nullptr;
};

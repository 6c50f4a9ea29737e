/*
 * Shows one box per weekday, ticked from the bits it is given, and turns the boxes back into bits
 * on request. The boxes are the only record of the choice: weekdays() reads them afresh, both for
 * the result and to decide whether OK may be pressed.
 */
#include "window/weekdays_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

WeekdaysDialog::WeekdaysDialog(const QString &task, DaysOff::Weekdays weekdays, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Weekdays"));
    setObjectName(QStringLiteral("weekdays_dialog"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("\"%1\" is due on:").arg(task));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok = buttons->button(QDialogButtonBox::Ok);
    const int first = QLocale().firstDayOfWeek();
    for (int row = 0; row < 7; ++row) {
        // Qt numbers the days from Monday, 1, to Sunday, 7. For a week that starts on Sunday, row
        // 0 gives (7 - 1 + 0) % 7 + 1 = 7 and row 1 gives 1.
        const int day = (first - 1 + row) % 7 + 1;
        QCheckBox *box = new QCheckBox(QLocale().dayName(day));
        box->setObjectName(QStringLiteral("weekday_%1").arg(day));
        box->setChecked(weekdays & DaysOff::weekday_bit(day));
        // Connected after setChecked: weekdays() reads all seven boxes, and the later ones are not
        // made yet.
        connect(box, &QCheckBox::toggled, this, [this] { ok->setEnabled(this->weekdays() != 0); });
        boxes[day - 1] = box;
        layout->addWidget(box);
    }
    ok->setEnabled(weekdays != 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

DaysOff::Weekdays WeekdaysDialog::weekdays() const
{
    DaysOff::Weekdays chosen = 0;
    for (int day = 1; day <= 7; ++day) {
        if (boxes[day - 1]->isChecked())
            chosen |= DaysOff::weekday_bit(day);
    }
    return chosen;
}

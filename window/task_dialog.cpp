/*
 * Builds a form from one task's settings and reads a new TaskSettings back from its widgets when
 * settings() is called. The three radio buttons decide what counts: weekdays() looks at the boxes
 * only under the second choice, and settings() returns a goal only under the third. A change of
 * choice, box or number runs explain(), which rewrites the sentence of meaning and turns OK on or
 * off. explain() uses the OK button, so it must not run before the constructor has made that
 * button.
 */
#include "window/task_dialog.h"

#include "store/document/day_details.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TaskDialog::TaskDialog(const QString &task_name, const TaskSettings &settings, DoneIn done,
                       QWidget *parent)
    : QDialog(parent)
    , task(task_name)
    , done_in(std::move(done))
    , every_day(new QRadioButton(tr("Every day")))
    , on_weekdays(new QRadioButton(tr("On these days of the week:")))
    , times_in_days(new QRadioButton(tr("A number of times in a number of days:")))
    , times(new QSpinBox)
    , days(new QSpinBox)
    , meaning(new QLabel)
{
    const DaysOff::Weekdays weekdays = settings.weekdays;
    const std::optional<TaskDetails::Goal> &goal = settings.goal;
    setWindowTitle(tr("Task"));
    setObjectName(QStringLiteral("task_dialog"));
    auto *layout = new QVBoxLayout(this);
    auto *texts = new QFormLayout;
    question = new QLineEdit(settings.question);
    question->setObjectName(QStringLiteral("task_question"));
    question->setPlaceholderText(tr("as \"Did you read today?\""));
    question->setMaxLength(TaskDetails::longest_text);
    texts->addRow(tr("Question:"), question);
    description = new QPlainTextEdit(settings.description);
    description->setObjectName(QStringLiteral("task_description"));
    description->setTabChangesFocus(true);
    description->setFixedHeight(question->sizeHint().height() * 3);
    texts->addRow(tr("Description:"), description);
    layout->addLayout(texts);

    auto *label = new QLabel(tr("\"%1\" is due, from today on:").arg(task));
    // A task's name may hold characters that would read as markup; as plain text they show as
    // typed.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);

    every_day->setObjectName(QStringLiteral("every_day"));
    // Adding it to the layout makes the dialog its parent. Radio buttons exclude each other only
    // under one parent, so all three have to stay directly in the dialog.
    layout->addWidget(every_day);
    on_weekdays->setObjectName(QStringLiteral("on_weekdays"));
    layout->addWidget(on_weekdays);
    auto *week = new QGridLayout;
    week->setContentsMargins(24, 0, 0, 0);
    const int first = QLocale().firstDayOfWeek();
    for (int place = 0; place < 7; ++place) {
        // Days count from 1, Monday, to 7, Sunday. Where the week starts on Sunday, first is 7:
        // place 0 gives (6 + 0) % 7 + 1 = 7 and place 1 gives 7 % 7 + 1 = 1, so Monday follows.
        const int day = (first - 1 + place) % 7 + 1;
        QCheckBox *box = new QCheckBox(QLocale().dayName(day));
        box->setObjectName(QStringLiteral("weekday_%1").arg(day));
        // Set before the connection below: otherwise filling the boxes would choose weekdays by
        // itself and call explain() while ok is still null.
        box->setChecked(weekdays & DaysOff::weekday_bit(day));
        // A day chosen is a choice of weekdays.
        connect(box, &QCheckBox::toggled, this, [this] {
            on_weekdays->setChecked(true);
            // With weekdays already chosen the line above changes nothing and sends no signal, so
            // explain() is called here as well.
            explain();
        });
        boxes[day - 1] = box;
        week->addWidget(box, place / 4, place % 4);
    }
    layout->addLayout(week);

    times_in_days->setObjectName(QStringLiteral("times_in_days"));
    layout->addWidget(times_in_days);
    auto *goal_row = new QHBoxLayout;
    goal_row->setContentsMargins(24, 0, 0, 0);
    times->setObjectName(QStringLiteral("goal_times"));
    times->setAccessibleName(tr("Times"));
    times->setRange(1, TaskDetails::longest_goal);
    days->setObjectName(QStringLiteral("goal_days"));
    days->setAccessibleName(tr("Days"));
    days->setRange(1, TaskDetails::longest_goal);
    times->setValue(goal ? goal->times : 3);
    days->setValue(goal ? goal->days : 7);
    goal_row->addWidget(times);
    goal_row->addWidget(new QLabel(tr("times in")));
    goal_row->addWidget(days);
    goal_row->addWidget(new QLabel(tr("days")));
    for (const auto &[text, length] : {std::pair(tr("a week"), 7), std::pair(tr("a month"), 30)}) {
        auto *button = new QPushButton(text);
        // A button in a dialog is otherwise auto-default, and Enter could press it instead of OK.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, length] {
            days->setValue(length);
            // Needed when days already holds this length: setValue() then sends no signal that
            // would make the choice.
            times_in_days->setChecked(true);
        });
        goal_row->addWidget(button);
    }
    goal_row->addStretch();
    layout->addLayout(goal_row);
    for (QSpinBox *spin : {times, days})
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            // Lowering the maximum cuts times to it: with 5 times in 7 days, setting days to 3
            // leaves 3 in 3. That cut runs this handler once more, inside itself, and changes
            // nothing further. Raising days again does not bring the 5 back.
            times->setMaximum(days->value()); // never more times than days
            times_in_days->setChecked(true);
            explain();
        });
    times->setMaximum(days->value());

    meaning->setObjectName(QStringLiteral("goal_meaning"));
    meaning->setTextFormat(Qt::PlainText);
    meaning->setWordWrap(true);
    layout->addWidget(meaning);
    add_measure(layout, settings.measure);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    (goal                             ? times_in_days
     : weekdays == DaysOff::every_day ? every_day
                                      : on_weekdays)
        ->setChecked(true);
    for (QRadioButton *choice : {every_day, on_weekdays, times_in_days})
        connect(choice, &QRadioButton::toggled, this, &TaskDialog::explain);
    explain();
}

// The group's check mark says whether there is a measure at all. Unchecking it disables the fields
// but keeps their values, so checking it again brings them back.
void TaskDialog::add_measure(QVBoxLayout *layout,
                             const std::optional<TaskDetails::Measure> &measure)
{
    measured = new QGroupBox(tr("Measured, with an amount each day"));
    measured->setObjectName(QStringLiteral("measured"));
    measured->setCheckable(true);
    measured->setChecked(measure.has_value());
    auto *row = new QHBoxLayout(measured);
    unit = new QLineEdit(measure ? measure->unit : QString());
    unit->setObjectName(QStringLiteral("measure_unit"));
    unit->setPlaceholderText(tr("unit, as \"glasses\""));
    unit->setAccessibleName(tr("Unit"));
    unit->setMaxLength(TaskDetails::longest_unit);
    bound = new QComboBox;
    bound->setObjectName(QStringLiteral("measure_bound"));
    bound->setAccessibleName(tr("Done when the amount is"));
    bound->addItems({tr("at least"), tr("at most")});
    // settings() reads the index, not the translated text, so "at most" has to stay the second
    // item.
    bound->setCurrentIndex(measure && measure->at_most ? 1 : 0);
    target = new QDoubleSpinBox;
    target->setObjectName(QStringLiteral("measure_target"));
    target->setAccessibleName(tr("Target"));
    // Range and decimals come before the value, which is cut and rounded to them: under a spin
    // box's default range 250 would become 99.99.
    target->setRange(0, DayDetails::largest_amount);
    target->setDecimals(3);
    target->setValue(measure ? measure->target : 1);
    row->addWidget(new QLabel(tr("Done when")));
    row->addWidget(bound);
    row->addWidget(target);
    row->addWidget(unit, 1);
    layout->addWidget(measured);
}

TaskSettings TaskDialog::settings() const
{
    TaskSettings chosen;
    chosen.weekdays = weekdays();
    if (times_in_days->isChecked())
        chosen.goal = TaskDetails::Goal{times->value(), days->value()};
    chosen.question = question->text().trimmed();
    // A plain text edit has no maximum length, so the limit is applied here. Text of blanks alone
    // becomes empty; other text keeps its outer blanks, unlike the question.
    const QString typed = description->toPlainText();
    chosen.description =
        typed.trimmed().isEmpty() ? QString() : typed.left(TaskDetails::longest_text);
    if (measured->isChecked())
        chosen.measure = TaskDetails::Measure{unit->text().trimmed(), target->value(),
                                              bound->currentIndex() == 1};
    return chosen;
}

// Boxes may stay checked under the other two choices, so they are not looked at there. With
// weekdays chosen and no box checked the result is 0, and explain() then disables OK.
DaysOff::Weekdays TaskDialog::weekdays() const
{
    if (!on_weekdays->isChecked())
        return DaysOff::every_day;
    DaysOff::Weekdays chosen = 0;
    for (int day = 1; day <= 7; ++day) {
        if (boxes[day - 1]->isChecked())
            chosen |= DaysOff::weekday_bit(day);
    }
    return chosen;
}

// What the choice means, with today's example.
void TaskDialog::explain()
{
    ok->setEnabled(weekdays() != 0);
    if (every_day->isChecked()) {
        meaning->setText(tr("Due every day."));
    } else if (on_weekdays->isChecked()) {
        meaning->setText(weekdays() ? tr("Due on the days chosen; on the others it is not due.")
                                    : tr("Choose one day at least."));
    } else {
        // The count may exceed the goal and is cut to it: for 3 times in 7 days, a task done on 5
        // of them reads "done 3 of 3 times".
        const int n = times->value(), m = days->value();
        meaning->setText(
            tr("Met on a day when it was done on at least %1 of the %2 days that end with it. "
               "A day met without it is not due, and does not count as missed. Today: done %3 "
               "of %1 times in the last %2 days.")
                .arg(n)
                .arg(m)
                .arg(std::min(done_in(m), n)));
    }
}

/*
 * Puts a measured task's amount into words and lets the user type one. The text functions and the
 * dialog share number_text, so an amount looks the same in a sentence and in the field. The dialog
 * keeps its result in typed, which changes only when accept() takes the entry; the caller reads it
 * through amount() after the dialog closes.
 */
#include "window/amount_dialog.h"

#include "store/document/day_details.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString number_text(double number)
{
    return QLocale().toString(number, 'g', 12); // up to three places, no trailing zeros
}

} // namespace

QString amount_text(const std::optional<double> &amount, const TaskDetails::Measure &measure)
{
    const QString target =
        measure.at_most
            ? AmountDialog::tr("at most %1 %2").arg(number_text(measure.target), measure.unit)
            : amount_in_unit(measure.target, measure.unit);
    // The target is trimmed because an empty unit leaves a space at its end, as in "at most 2 ".
    if (!amount)
        return AmountDialog::tr("no amount of %1").arg(target.trimmed());
    return AmountDialog::tr("%1 of %2").arg(number_text(*amount), target.trimmed());
}

QString amount_in_unit(double amount, const QString &unit)
{
    return AmountDialog::tr("%1 %2").arg(number_text(amount), unit).trimmed();
}

// The result starts as the amount passed in, so a cancelled dialog still reports that one.
AmountDialog::AmountDialog(const QString &task, const QDate &day,
                           const TaskDetails::Measure &measure, const std::optional<double> &amount,
                           QWidget *parent)
    : QDialog(parent)
    , text(new QLineEdit(amount ? number_text(*amount) : QString()))
    , problem(new QLabel)
    , typed(amount)
{
    setWindowTitle(tr("Amount"));
    setObjectName(QStringLiteral("amount_dialog"));
    auto *layout = new QVBoxLayout(this);
    const QString unit = measure.unit.isEmpty() ? QString() : tr(" (%1)").arg(measure.unit);
    // One arg() call fills in all four values together, so a task name that contains "%2" is shown
    // as written.
    auto *label =
        new QLabel(tr("The amount of \"%1\" on %2%3; done at %4:")
                       .arg(task, shown_date(day), unit,
                            measure.at_most ? tr("%1 or less").arg(number_text(measure.target))
                                            : tr("%1 or more").arg(number_text(measure.target))));
    // Keeps a task name that looks like markup from being shown as formatted text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setBuddy(text);
    layout->addWidget(label);
    text->setObjectName(QStringLiteral("amount_text"));
    text->setAccessibleName(tr("Amount"));
    text->selectAll();
    layout->addWidget(text);
    problem->setObjectName(QStringLiteral("amount_problem"));
    problem->setTextFormat(Qt::PlainText);
    problem->setWordWrap(true);
    problem->hide();
    layout->addWidget(problem);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &AmountDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void AmountDialog::accept()
{
    const QString written = text->text().trimmed();
    if (written.isEmpty()) {
        typed.reset();
        QDialog::accept();
        return;
    }
    bool number = false;
    // The user's locale goes first, the plain form with a point second. In German "2,5" is read
    // here and "2.5" by the second try, but "1.234" already counts as 1234 here.
    double value = QLocale().toDouble(written, &number);
    if (!number)
        value = QLocale::c().toDouble(written, &number);
    QString refusal;
    // "nan" can be read as a number, and comparisons with it are false, so the range check alone
    // would let it through.
    if (!number || std::isnan(value))
        refusal = tr("\"%1\" is not a number.").arg(written);
    else if (value < 0 || value > DayDetails::largest_amount)
        refusal = tr("An amount is from 0 to %1.")
                      .arg(QLocale().toString(DayDetails::largest_amount, 'f', 0));
    if (!refusal.isEmpty()) {
        problem->setText(refusal);
        problem->show();
        text->setFocus();
        return;
    }
    // Set only after the checks, so a refused entry leaves the earlier amount in place.
    typed = value;
    QDialog::accept();
}

#pragma once

#include "store/document/task_details.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;

// How a day's amount reads beside its target: "5 of 8 glasses", "3 of at most 2 coffees";
// "no amount of 8 glasses" for a day without one.
QString amount_text(const std::optional<double> &amount, const TaskDetails::Measure &measure);
// An amount in its unit: "5 glasses", "2.5 km".
QString amount_in_unit(double amount, const QString &unit);

// "Amount": a measured task's amount on a day, typed as a number in the user's way of writing
// one (or with a point). One that is no number, or out of range, is refused here, saying why,
// and the dialog stays open; an empty one takes the amount out.
class AmountDialog : public QDialog {
    Q_OBJECT
public:
    AmountDialog(const QString &task, const QDate &day, const TaskDetails::Measure &measure,
                 const std::optional<double> &amount, QWidget *parent);

    std::optional<double> amount() const { return typed; }
    void accept() override;

private:
    QLineEdit *text;
    QLabel *problem;
    std::optional<double> typed;
};

#pragma once

#include <QDate>
#include <QDialog>

#include <optional>

class QDateEdit;
class QLineEdit;

// "Days Off": a day or a range of days, ahead too, taken off with a note ("Holiday"), or made
// days like any again.
class DaysOffDialog : public QDialog {
    Q_OBJECT
public:
    DaysOffDialog(const QDate &from, const std::optional<QString> &note, QWidget *parent);

    QDate from() const;
    QDate to() const;
    // The note the days are taken off with; none when they are to be days like any again.
    std::optional<QString> note() const;

private:
    QDateEdit *from_edit = nullptr;
    QDateEdit *to_edit = nullptr;
    QLineEdit *note_edit = nullptr;
    bool taken_off = true;
};

#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

// "Note": a note on a task's day, typed over several lines. A note too long is refused here,
// saying why, and the dialog stays open; an empty one takes the note out.
class NoteDialog : public QDialog {
    Q_OBJECT
public:
    NoteDialog(const QString &task, const QDate &day, const QString &note, QWidget *parent);

    QString note() const;
    void accept() override;

private:
    QPlainTextEdit *text;
    QLabel *problem;
};

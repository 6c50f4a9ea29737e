/*
 * Builds a small form around one multi-line editor, filled with the note as it stands. OK leads to
 * accept, which measures the same text that note() returns, then either closes the dialog or shows
 * the reason in a label hidden until then.
 */
#include "window/note_dialog.h"

#include "store/document/day_details.h"
#include "store/document/document.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

NoteDialog::NoteDialog(const QString &task, const QDate &day, const QString &note, QWidget *parent)
    : QDialog(parent)
    , text(new QPlainTextEdit(note))
    , problem(new QLabel)
{
    setWindowTitle(tr("Note"));
    setObjectName(QStringLiteral("note_dialog"));
    auto *layout = new QVBoxLayout(this);
    // Both values go in with one arg call, so a task name containing "%2" is not taken for the
    // place of the date.
    auto *label = new QLabel(tr("A note on \"%1\" on %2:").arg(task, shown_date(day)));
    // Plain text keeps a task name such as "<b>x</b>" as typed instead of rendering it.
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(text);
    layout->addWidget(label);
    text->setObjectName(QStringLiteral("note_text"));
    text->setAccessibleName(tr("Note"));
    // Enter makes a new line, as in any text of several lines; Tab goes on to the buttons.
    text->setTabChangesFocus(true);
    text->moveCursor(QTextCursor::End);
    layout->addWidget(text);
    problem->setObjectName(QStringLiteral("note_problem"));
    problem->setTextFormat(Qt::PlainText);
    problem->setWordWrap(true);
    problem->hide();
    layout->addWidget(problem);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &NoteDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    text->setFocus();
}

QString NoteDialog::note() const
{
    // Trimming serves the blank test alone: "  milk" keeps its spaces, while spaces and line
    // breaks by themselves give a null string.
    const QString typed = text->toPlainText();
    return typed.trimmed().isEmpty() ? QString() : typed; // blank is no note
}

void NoteDialog::accept()
{
    // The length counts UTF-16 units, so many emoji count as two. A note exactly at the limit
    // passes, and a blank one counts as 0.
    if (const qsizetype length = note().size(); length > DayDetails::longest_note) {
        problem->setText(tr("A note can be at most %1 characters long; this one has %2.")
                             .arg(DayDetails::longest_note)
                             .arg(length));
        problem->show();
        text->setFocus();
        return;
    }
    QDialog::accept();
}

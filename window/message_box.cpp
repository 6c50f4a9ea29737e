/*
 * Builds the program's message boxes on the stack and runs them through one private exec, which
 * either shows the box and waits or hands back an answer set beforehand. That answer and the
 * record of the box it served are shared by the whole program.
 */
#include "window/message_box.h"

#include "window/message_text.h"

namespace {

// Holds an answer for one box at most; exec empties it on use, so the box after that is shown
// again.
std::optional<QMessageBox::StandardButton> next_answer;
MessageBox::Answered answered;

} // namespace

bool MessageBox::ask(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    show_text_left_to_right(&box);
    return exec(box) == QMessageBox::Yes;
}

void MessageBox::inform(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    show_text_left_to_right(&box);
    exec(box);
}

void MessageBox::warn(QWidget *parent, const QString &text,
                      const std::function<void(QMessageBox *)> &while_open)
{
    QMessageBox box(QMessageBox::Warning, tr("Daily Tallyrow"), text, QMessageBox::Ok, parent);
    // Runs even when a preset answer keeps the box from being shown. The box is gone when warn
    // returns, so the callback must not keep the pointer longer.
    if (while_open)
        while_open(&box);
    exec(box);
}

QMessageBox::StandardButton MessageBox::ask_before_losing(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, tr("Daily Tallyrow"), text,
                    QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Retry);
    return exec(box);
}

void MessageBox::set_next_answer(std::optional<QMessageBox::StandardButton> answer)
{
    next_answer = answer;
    answered = {};
}

MessageBox::Answered MessageBox::last_answered()
{
    return answered;
}

QMessageBox::StandardButton MessageBox::exec(QMessageBox &box)
{
    // Otherwise Qt would guess the format, and a task name with tags in it could be drawn as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    if (next_answer) {
        const QMessageBox::StandardButton answer = *next_answer;
        next_answer.reset();
        answered = {box.windowTitle(), box.text()};
        return answer;
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

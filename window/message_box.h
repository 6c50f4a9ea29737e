#pragma once

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

// Every message box of the program: modal, owned by `parent`, showing its text as plain text.
// Tests can answer the next box without showing it.
class MessageBox {
    Q_DECLARE_TR_FUNCTIONS(MessageBox)
public:
    // A yes/no question; Yes is the default. True only for Yes.
    static bool ask(QWidget *parent, const QString &title, const QString &text);
    static void inform(QWidget *parent, const QString &title, const QString &text);
    // A warning under the program's name. `while_open` is given the box before it is shown,
    // to close it should what it says stop holding.
    static void warn(QWidget *parent, const QString &text,
                     const std::function<void(QMessageBox *)> &while_open = {});
    // Changes that could not be saved, before closing: Retry, Discard or Cancel.
    static QMessageBox::StandardButton ask_before_losing(QWidget *parent, const QString &text);

    // For tests: the next box is not shown but answered with `answer` at once, and its title
    // and text are kept for `last_answered`. None takes back an answer no box used.
    static void set_next_answer(std::optional<QMessageBox::StandardButton> answer);
    struct Answered {
        QString title;
        QString text;
    };
    // The box answered last; empty when the answer set last is still waiting for a box.
    static Answered last_answered();

private:
    static QMessageBox::StandardButton exec(QMessageBox &box);
};

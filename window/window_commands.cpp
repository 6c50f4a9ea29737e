/*
 * Makes the shared actions and ties Undo and Redo to the record both ways: triggering one calls
 * straight into the record, and the record's undo_changed signal comes back to follow_undo, which
 * sets both texts and enabled states anew. The other three get no handler here.
 */
#include "window/window_commands.h"

#include "store/daily_record.h"

#include <QAction>
#include <QWidget>

namespace {

// A menu takes "&" for the mark of its shortcut key: a task's name shows it as it is.
QString menu_text(QString text)
{
    // "R&D" becomes "R&&D", which a menu draws as "R&D".
    return text.replace(u'&', QStringLiteral("&&"));
}

QAction *command(const QString &text, const QKeySequence &keys, QWidget *window)
{
    auto *action = new QAction(text, window);
    action->setShortcut(keys);
    // A shortcut works only through a widget that holds its action; being the action's parent is
    // not enough.
    window->addAction(action);
    return action;
}

} // namespace

WindowCommands::WindowCommands(DailyRecord *shown_record, QWidget *main_window)
    : QObject(main_window)
    , undo(command(tr("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), main_window))
    , redo(command(tr("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), main_window))
    , rename(command(tr("Rename\u2026"), QKeySequence(Qt::Key_F2), main_window))
    , history(command(tr("History\u2026"), QKeySequence(Qt::CTRL | Qt::Key_H), main_window))
    , settings(command(tr("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma), main_window))
    , record(shown_record)
{
    connect(undo, &QAction::triggered, record, &DailyRecord::undo);
    connect(redo, &QAction::triggered, record, &DailyRecord::redo);
    connect(record, &DailyRecord::undo_changed, this, &WindowCommands::follow_undo);
    // The signal tells only of later changes, so the starting state is read here.
    follow_undo();
}

void WindowCommands::offer_undo_in(QWidget *window) const
{
    // The same actions, not copies: follow_undo's changes hold in both windows.
    window->addActions({undo, redo});
}

void WindowCommands::follow_undo()
{
    undo->setText(record->can_undo() ? tr("Undo %1").arg(menu_text(record->undo_name()))
                                     : tr("Undo"));
    undo->setEnabled(record->can_undo());
    redo->setText(record->can_redo() ? tr("Redo %1").arg(menu_text(record->redo_name()))
                                     : tr("Redo"));
    redo->setEnabled(record->can_redo());
}

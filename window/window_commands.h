#pragma once

#include <QObject>

class DailyRecord;
class QAction;
class QWidget;

// The commands the windows share, each one QAction made once with its shortcut: the main
// window's menu offers them, and their keys work in the main window and in the history window
// alike. Undo and Redo name what they would do, and can be chosen only when there is such a
// thing, as the record says.
class WindowCommands : public QObject {
    Q_OBJECT
public:
    WindowCommands(DailyRecord *record, QWidget *main_window);

    // Their keys work in `window` too.
    void offer_undo_in(QWidget *window) const;

    QAction *const undo;
    QAction *const redo;
    // Renames the task the menu was opened over (its data), else the selected one.
    QAction *const rename;
    QAction *const history;
    QAction *const settings;

private:
    void follow_undo();

    DailyRecord *record;
};

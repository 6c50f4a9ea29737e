#pragma once

#include "store/document/days_off.h"

#include <QMenu>

#include <optional>

class DailyRecord;
class WindowCommands;

// The main window's right-button menu: undo and redo, what can be done to the task under the
// pointer and to today, and the other windows. The windows' shared commands are offered as
// they are; what the record does itself is done here.
class MainMenu : public QMenu {
    Q_OBJECT
public:
    MainMenu(DailyRecord *record, const WindowCommands &commands,
             const std::optional<QString> &task, QWidget *parent);
    // Rename is again of the selected task.
    ~MainMenu() override;

signals:
    // When the task is due: its weekdays or its goal.
    void task_wanted(const QString &task);
    // A note on the task's day today.
    void note_wanted(const QString &task);
    void data_file_folder_wanted();
    void import_wanted();
    void export_wanted();

private:
    void add_undo_and_redo();
    void add_task_actions(const QString &task);
    void add_day_off();
    void add_windows();

    DailyRecord *record;
    const WindowCommands &commands;
    const DaysOff days_off; // as they stand when the menu opens
};

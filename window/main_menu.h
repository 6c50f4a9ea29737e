#pragma once

#include "store/document/days_off.h"

#include <QMenu>

#include <optional>

class DailyRecord;

// The main window's right-button menu: undo and redo, what can be done to the task under the
// pointer and to today, and the other windows. What the record does itself is done here.
class MainMenu : public QMenu {
    Q_OBJECT
public:
    MainMenu(DailyRecord *record, const std::optional<QString> &task, QWidget *parent);

signals:
    void rename_wanted(const QString &task);
    void weekdays_wanted(const QString &task);
    void history_wanted();
    void settings_wanted();
    void data_file_folder_wanted();

private:
    void add_undo_and_redo();
    void add_task_actions(const QString &task);
    void add_day_off();
    void add_windows();

    DailyRecord *record;
    const DaysOff days_off; // as they stand when the menu opens
};

#include "window/main_menu.h"

#include "store/daily_record.h"
#include "window/theme.h"
#include "window/window_commands.h"

#include <QDir>

MainMenu::MainMenu(DailyRecord *shown_record, const WindowCommands &window_commands,
                   const std::optional<QString> &task, QWidget *parent)
    : QMenu(parent)
    , record(shown_record)
    , commands(window_commands)
    , days_off(record->days_off())
{
    add_undo_and_redo();
    addSeparator();
    if (task) {
        add_task_actions(*task);
        addSeparator();
    }
    add_day_off();
    addSeparator();
    add_windows();
    setToolTipsVisible(true);
    setPalette(theme::menu_palette());
}

MainMenu::~MainMenu()
{
    commands.rename->setData(QVariant());
}

void MainMenu::add_undo_and_redo()
{
    addAction(commands.undo);
    addAction(commands.redo);
}

void MainMenu::add_task_actions(const QString &task)
{
    commands.rename->setData(task);
    addAction(commands.rename);
    const bool skipped = days_off.skipped(record->today(), task);
    // On a day that has ended meanwhile (a wake from sleep), the window turns to the new one
    // and nothing is written: the user chose for the day shown.
    addAction(skipped ? tr("Don't Skip Today") : tr("Skip Today"), record, [this, task, skipped] {
        if (!record->turn_to_current_day())
            record->set_skipped(record->today(), task, !skipped);
    });
    addAction(tr("Task\u2026"), this, [this, task] { emit task_wanted(task); });
    addAction(tr("Note\u2026"), this, [this, task] { emit note_wanted(task); });
}

void MainMenu::add_day_off()
{
    QAction *day_off = addAction(tr("Take Today Off"), record, [this](bool off) {
        if (!record->turn_to_current_day())
            record->set_days_off(record->today(), record->today(),
                                 off ? std::optional<QString>(QString()) : std::nullopt);
    });
    day_off->setCheckable(true);
    day_off->setChecked(days_off.day_off(record->today()).has_value());
}

void MainMenu::add_windows()
{
    addAction(commands.history);
    addAction(commands.settings);
    addAction(tr("Import\u2026"), this, &MainMenu::import_wanted);
    addAction(tr("Export\u2026"), this, &MainMenu::export_wanted);
    QAction *data_file = addAction(tr("Show Data File"), this, &MainMenu::data_file_folder_wanted);
    // A menu item has no accessible name of its own: screen readers read its tooltip and help.
    const QString path = QDir::toNativeSeparators(record->data_file());
    data_file->setToolTip(path);
    data_file->setWhatsThis(path);
}

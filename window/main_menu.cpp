#include "window/main_menu.h"

#include "store/daily_record.h"

#include <QDir>

namespace {

// A menu takes "&" for the mark of its shortcut key: a task's name shows it as it is.
QString menu_text(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

MainMenu::MainMenu(DailyRecord *shown_record, const std::optional<QString> &task, QWidget *parent)
    : QMenu(parent)
    , record(shown_record)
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
}

void MainMenu::add_undo_and_redo()
{
    QAction *undo = addAction(record->can_undo() ? tr("Undo %1").arg(menu_text(record->undo_name()))
                                                 : tr("Undo"),
                              record, &DailyRecord::undo);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setEnabled(record->can_undo());
    QAction *redo = addAction(record->can_redo() ? tr("Redo %1").arg(menu_text(record->redo_name()))
                                                 : tr("Redo"),
                              record, &DailyRecord::redo);
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    redo->setEnabled(record->can_redo());
}

void MainMenu::add_task_actions(const QString &task)
{
    QAction *rename =
        addAction(tr("Rename\u2026"), this, [this, task] { emit rename_wanted(task); });
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    const bool skipped = days_off.skipped(record->today(), task);
    // On a day that has ended meanwhile (a wake from sleep), the window turns to the new one
    // and nothing is written: the user chose for the day shown.
    addAction(skipped ? tr("Don't Skip Today") : tr("Skip Today"), record, [this, task, skipped] {
        if (!record->turn_to_current_day())
            record->set_skipped(record->today(), task, !skipped);
    });
    addAction(tr("Weekdays\u2026"), this, [this, task] { emit weekdays_wanted(task); });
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
    QAction *history = addAction(tr("History\u2026"), this, &MainMenu::history_wanted);
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    QAction *settings = addAction(tr("Settings\u2026"), this, &MainMenu::settings_wanted);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QAction *data_file = addAction(tr("Show Data File"), this, &MainMenu::data_file_folder_wanted);
    // A menu item has no accessible name of its own: screen readers read its tooltip and help.
    const QString path = QDir::toNativeSeparators(record->data_file());
    data_file->setToolTip(path);
    data_file->setWhatsThis(path);
}

#include "window/main_window.h"

#include "store/daily_record.h"
#include "store/task_name.h"
#include "window/day_summary.h"
#include "window/history_window.h"
#include "window/message_box.h"
#include "window/progress_bar.h"
#include "window/rename_dialog.h"
#include "window/settings_dialog.h"
#include "window/task_list.h"
#include "window/task_row.h"
#include "window/theme.h"
#include "window/weekdays_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTime>
#include <QUrl>
#include <QVBoxLayout>

using theme::make_button;
using theme::make_label;

namespace {

// A menu takes "&" for the mark of its shortcut key: a task's name shows it as it is.
QString menu_text(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

MainWindow::MainWindow(DailyRecord *shown_record, QWidget *parent)
    : QWidget(parent)
    , record(shown_record)
{
    setWindowTitle(tr("Daily Tallyrow"));
    theme::set_colour(this, QPalette::Window, theme::window);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    build_heading(layout);
    build_list(layout);
    build_progress(layout);
    build_selection_row(layout);
    build_command_buttons(layout);

    connect_record();
    show_list();

    auto *history_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(history_shortcut, &QShortcut::activated, this, &MainWindow::show_history);
    auto *settings_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    connect(settings_shortcut, &QShortcut::activated, this, &MainWindow::show_settings);
    auto *rename_shortcut = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(rename_shortcut, &QShortcut::activated, this, &MainWindow::rename_selected);
    add_undo_shortcuts(this);
    // No button shows a focus ring until the user presses Tab.
    setFocus();
}

void MainWindow::build_heading(QVBoxLayout *layout)
{
    layout->addSpacing(12);
    layout->addWidget(
        make_label(tr("Daily Tallyrow"), theme::heading, theme::font(13, QFont::Bold)), 0,
        Qt::AlignHCenter);
    date_label = make_label(shown_date(record->today()), theme::date, theme::font(9));
    date_label->setObjectName(QStringLiteral("date_label"));
    layout->addWidget(date_label, 0, Qt::AlignHCenter);
    layout->addSpacing(6 + 4);
}

void MainWindow::build_list(QVBoxLayout *layout)
{
    task_list = new TaskList;
    connect(task_list, &TaskList::selection_changed, this, &MainWindow::show_selection);
    connect(task_list, &TaskList::flip_requested, record, &DailyRecord::flip_mark);
    auto *margins = new QHBoxLayout;
    margins->setContentsMargins(12, 0, 12, 0);
    margins->addWidget(task_list);
    layout->addLayout(margins);
    layout->addSpacing(4 + 4);
}

void MainWindow::build_progress(QVBoxLayout *layout)
{
    progress_label = make_label(QString(), theme::progress_text, theme::font(8));
    progress_label->setObjectName(QStringLiteral("progress_label"));
    layout->addWidget(progress_label, 0, Qt::AlignHCenter);
    layout->addSpacing(2);
    progress_bar = new ProgressBar;
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    layout->addWidget(progress_bar, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
}

void MainWindow::build_selection_row(QVBoxLayout *layout)
{
    auto *selection_row = new QWidget;
    auto *selection_layout = new QHBoxLayout(selection_row);
    selection_layout->setContentsMargins(0, 0, 0, 0);
    selection_layout->setSpacing(0);
    selection_layout->addWidget(
        make_label(tr("Selected:"), theme::selection_caption, theme::font(8)));
    selection_layout->addSpacing(4);
    selection_label =
        make_label(tr("(none)"), theme::selection, theme::font(8, QFont::Normal, true));
    selection_label->setObjectName(QStringLiteral("selection_label"));
    selection_label->setFixedWidth(theme::character_width(selection_label->font(), 22));
    // At the left edge whatever the script: a label aligns a right-to-left name to the right.
    selection_label->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    selection_layout->addWidget(selection_label);
    auto *up_button = make_button(QStringLiteral("\u25B2"), theme::move_button, 6, 2);
    up_button->setObjectName(QStringLiteral("move_up"));
    up_button->setAccessibleName(tr("Move up"));
    auto *down_button = make_button(QStringLiteral("\u25BC"), theme::move_button, 6, 2);
    down_button->setObjectName(QStringLiteral("move_down"));
    down_button->setAccessibleName(tr("Move down"));
    selection_layout->addSpacing(2);
    selection_layout->addWidget(up_button);
    selection_layout->addSpacing(2 + 2);
    selection_layout->addWidget(down_button);
    selection_layout->addSpacing(2);
    connect(up_button, &QPushButton::clicked, this, &MainWindow::move_up);
    connect(down_button, &QPushButton::clicked, this, &MainWindow::move_down);
    layout->addWidget(selection_row, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
}

void MainWindow::build_command_buttons(QVBoxLayout *layout)
{
    struct Command {
        QString text;
        const char *name;
        QColor colour;
        void (MainWindow::*run)();
    };
    const Command commands[] = {
        {tr("+ Add"), "add_task", theme::add_button, &MainWindow::add_task},
        {tr("- Remove"), "remove_task", theme::remove_button, &MainWindow::remove_task},
        {tr("Clear All"), "clear_all", theme::clear_button, &MainWindow::clear_all},
        {tr("End of Day"), "end_of_day", theme::end_of_day_button, &MainWindow::end_of_day},
    };
    auto *button_row = new QWidget;
    auto *button_layout = new QHBoxLayout(button_row);
    button_layout->setContentsMargins(3, 0, 3, 0);
    button_layout->setSpacing(3 + 3);
    for (const Command &command : commands) {
        auto *button = make_button(command.text, command.colour, 8, 4);
        button->setObjectName(QString::fromLatin1(command.name));
        connect(button, &QPushButton::clicked, this, command.run);
        button_layout->addWidget(button);
    }
    layout->addWidget(button_row, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
}

void MainWindow::connect_record()
{
    connect(record, &DailyRecord::list_changed, this, &MainWindow::show_list);
    connect(record, &DailyRecord::marks_changed, this, &MainWindow::show_marks);
    // A skip can take today's mark off.
    connect(record, &DailyRecord::days_off_changed, this, &MainWindow::show_marks);
    connect(record, &DailyRecord::day_changed, this, [this](const QDate &today) {
        date_label->setText(shown_date(today));
        show_notes();
    });
    connect(record, &DailyRecord::save_failed, this, &MainWindow::warn_save_failed);
    connect(record, &DailyRecord::entry_unwritable, this, &MainWindow::warn_entry_unwritable);
    connect(record, &DailyRecord::disk_unusable, this, &MainWindow::warn_disk_unusable);
    connect(record, &DailyRecord::conflict_copy_unusable, this,
            [this](const QString &copy, const QString &problem) {
                MessageBox::warn(this, tr("The conflict copy \"%1\" that a sync tool left beside "
                                          "the data file can't be read: %2.\n\n"
                                          "It has not been merged, and is left where it is.")
                                           .arg(QDir::toNativeSeparators(copy), problem));
            });
    connect(record, &DailyRecord::list_changed, this, &MainWindow::forget_selection_of_gone_task);
    connect(record, &DailyRecord::merged_from_elsewhere, this, [this](const QString &what) {
        merge_note = tr("At %1: %2")
                         .arg(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat), what);
        if (history_window)
            history_window->show_merge_note(merge_note);
    });
    // A row's own handler may have opened a dialog (a warning after a failed save); the rows
    // must outlive it, so a new day waits until it is closed.
    record->hold_new_day_while([] { return QApplication::activeModalWidget() != nullptr; });
}

void MainWindow::show_list()
{
    task_list->show_tasks(record->tasks(), record->marks());
    show_progress();
    show_notes();
}

void MainWindow::show_marks()
{
    task_list->show_marks(record->marks());
    show_progress();
    show_notes(); // a task marked done is no longer skipped
}

// Why tasks are not due today; the main window counts them as any, and only says so.
void MainWindow::show_notes()
{
    const DaysOff days_off = record->days_off();
    const QDate today = record->today();
    QHash<QString, QString> notes;
    if (days_off.day_off(today)) {
        for (const QString &name : record->tasks())
            notes.insert(name, tr("day off today"));
    } else {
        for (const QString &name : days_off.scheduled_tasks()) {
            if (!(days_off.weekdays(name, today) & DaysOff::weekday_bit(today.dayOfWeek())))
                notes.insert(name, tr("not due today"));
        }
        for (const QString &name : days_off.skipped_on(today))
            notes.insert(name, tr("skipped today"));
    }
    task_list->show_notes(notes);
}

void MainWindow::show_progress()
{
    const qsizetype total = record->task_count();
    const qsizetype done = record->marks().size();
    progress_label->setText(tr("%1 of %2 complete").arg(done).arg(total));
    progress_bar->set_fraction(total == 0 ? 0.0 : static_cast<double>(done) / total);
}

void MainWindow::show_selection(const QString &name)
{
    selection_label->setText(shortened_task_name(name));
    const bool cut = selection_label->text() != name ||
                     selection_label->fontMetrics().horizontalAdvance(selection_label->text()) >
                         selection_label->width();
    selection_label->setToolTip(cut ? name : QString());
}

void MainWindow::show_history()
{
    if (!history_window) {
        history_window = new HistoryWindow(this);
        const auto show_record = [this] {
            if (history_window->isVisible())
                history_window->show_document(record->document(), record->today());
        };
        connect(record, &DailyRecord::list_changed, history_window, show_record);
        connect(record, &DailyRecord::past_changed, history_window, show_record);
        connect(record, &DailyRecord::day_changed, history_window, show_record);
        connect(record, &DailyRecord::days_off_changed, history_window, show_record);
        connect(history_window, &HistoryWindow::mark_wanted, this,
                [this, show_record](const QDate &day, const QString &name, bool done) {
                    if (!record->set_mark_on(day, name, done))
                        show_record(); // the day view shows the mark as it stands
                });
        connect(history_window, &HistoryWindow::skip_wanted, this,
                [this, show_record](const QDate &day, const QString &name, bool skip) {
                    if (!record->set_skipped(day, name, skip))
                        show_record();
                });
        connect(history_window, &HistoryWindow::days_off_wanted, record,
                &DailyRecord::set_days_off);
        connect(history_window, &HistoryWindow::weekdays_wanted, record,
                &DailyRecord::set_weekdays);
        add_undo_shortcuts(history_window);
        connect(record, &DailyRecord::marks_changed, history_window, [this] {
            if (history_window->isVisible())
                history_window->show_entry_change(record->document(), record->today());
        });
    }
    history_window->show_document(record->document(), record->today());
    history_window->show_merge_note(merge_note);
    history_window->show();
    history_window->raise();
    history_window->activateWindow();
}

void MainWindow::show_settings()
{
    // The timer and the autostart entry start this program on this data file.
    SettingsDialog dialog(DesktopSetup({QCoreApplication::applicationFilePath(),
                                        QStringLiteral("--data"), record->data_file()}),
                          this);
    dialog.exec();
}

void MainWindow::add_task()
{
    bool accepted = false;
    const QString text = QInputDialog::getText(this, tr("Add Item"), tr("Task name:"),
                                               QLineEdit::Normal, QString(), &accepted);
    if (accepted)
        record->add_task(text);
}

void MainWindow::remove_task()
{
    const std::optional<QString> name = task_list->selected();
    if (!name || name->isEmpty()) {
        MessageBox::inform(this, tr("Remove"), tr("Click an item to select it first."));
        return;
    }
    if (!MessageBox::ask(this, tr("Remove"), tr("Remove \"%1\"?").arg(*name)))
        return;
    task_list->clear_selection();
    selection_label->setText(tr("(none)"));
    selection_label->setToolTip(QString());
    record->remove_task(*name);
}

void MainWindow::rename_selected()
{
    const std::optional<QString> name = task_list->selected();
    if (name && !name->isEmpty() && record->tasks().contains(*name))
        rename_task(*name);
}

void MainWindow::rename_task(const QString &name)
{
    RenameDialog dialog(
        name, [this, name](const QString &typed) { return record->rename_refusal(name, typed); },
        this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool was_selected = task_list->selected() == name;
    if (record->rename_task(name, dialog.typed_name()) && was_selected)
        task_list->select(trim_task_name(dialog.typed_name()));
}

void MainWindow::ask_for_weekdays(const QString &name)
{
    WeekdaysDialog dialog(name, record->days_off().weekdays(name, record->today()), this);
    if (dialog.exec() == QDialog::Accepted)
        record->set_weekdays(name, dialog.weekdays());
}

void MainWindow::undo()
{
    record->undo();
}

void MainWindow::redo()
{
    record->redo();
}

// An undo may take away the selected task; the selection goes with it, as after Remove.
void MainWindow::forget_selection_of_gone_task()
{
    const std::optional<QString> name = task_list->selected();
    if (!name || name->isEmpty() || record->tasks().contains(*name))
        return;
    task_list->clear_selection();
    selection_label->setText(tr("(none)"));
    selection_label->setToolTip(QString());
}

void MainWindow::add_undo_shortcuts(QWidget *window)
{
    auto *undo_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), window);
    connect(undo_shortcut, &QShortcut::activated, this, &MainWindow::undo);
    auto *redo_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), window);
    connect(redo_shortcut, &QShortcut::activated, this, &MainWindow::redo);
}

void MainWindow::move_up()
{
    move_selected(-1);
}

void MainWindow::move_down()
{
    move_selected(+1);
}

void MainWindow::move_selected(int step)
{
    const std::optional<QString> name = task_list->selected();
    if (name && !name->isEmpty())
        record->move_task(*name, step);
}

void MainWindow::clear_all()
{
    if (MessageBox::ask(this, tr("Clear"), tr("Uncheck everything for today?")))
        record->clear_today();
}

void MainWindow::end_of_day()
{
    if (!record->end_day())
        return;
    MessageBox::inform(
        this, tr("End of Day Summary"),
        day_summary(shown_date(record->today()), record->tasks(), record->marked_tasks()));
}

void MainWindow::warn_save_failed(const QString &reason)
{
    // Closed once a later save (a repaired file merged, say) has written the change.
    MessageBox::warn(this,
                     tr("Your change could not be saved to \"%1\": %2.\n\n"
                        "It is kept, and will be written with your next change.")
                         .arg(QDir::toNativeSeparators(record->data_file()), reason),
                     [this](QMessageBox *box) {
                         connect(record, &DailyRecord::unsaved_change_written, box,
                                 &QMessageBox::accept);
                     });
}

void MainWindow::warn_entry_unwritable(const QString &problem)
{
    MessageBox::warn(this, tr("Today's marks can't be saved to \"%1\": %2.\n\n"
                              "That entry has been left as it is. Close Daily Tallyrow, correct "
                              "the file, and start it again.")
                               .arg(QDir::toNativeSeparators(record->data_file()), problem));
}

void MainWindow::warn_disk_unusable(const QString &problem)
{
    MessageBox::warn(this, tr("The data file \"%1\" was changed by another program and can't be "
                              "used: %2.\n\n"
                              "Daily Tallyrow goes on with your list as it was, and writes nothing "
                              "over the file until it can be read again; your changes meanwhile "
                              "are kept.")
                               .arg(QDir::toNativeSeparators(record->data_file()), problem));
}

void MainWindow::show_data_file_folder()
{
    const QString folder = QFileInfo(record->data_file()).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        MessageBox::warn(this, tr("The folder \"%1\" of the data file could not be opened: no "
                                  "file manager answered.")
                                   .arg(QDir::toNativeSeparators(folder)));
}

bool MainWindow::event(QEvent *event)
{
    // After a sleep the window may come back on another day.
    if (event->type() == QEvent::WindowActivate)
        record->check_day();
    return QWidget::event(event);
}

void MainWindow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *undo_action = menu.addAction(
        record->can_undo() ? tr("Undo %1").arg(menu_text(record->undo_name())) : tr("Undo"), this,
        &MainWindow::undo);
    undo_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo_action->setEnabled(record->can_undo());
    QAction *redo_action = menu.addAction(
        record->can_redo() ? tr("Redo %1").arg(menu_text(record->redo_name())) : tr("Redo"), this,
        &MainWindow::redo);
    redo_action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    redo_action->setEnabled(record->can_redo());
    menu.addSeparator();
    if (const TaskRow *row = row_at(event->pos())) {
        const QString name = row->name();
        QAction *rename =
            menu.addAction(tr("Rename\u2026"), this, [this, name] { rename_task(name); });
        rename->setShortcut(QKeySequence(Qt::Key_F2));
        const bool skipped = record->days_off().skipped(record->today(), name);
        menu.addAction(
            skipped ? tr("Don't Skip Today") : tr("Skip Today"), this,
            [this, name, skipped] { record->set_skipped(record->today(), name, !skipped); });
        menu.addAction(tr("Weekdays\u2026"), this, [this, name] { ask_for_weekdays(name); });
        menu.addSeparator();
    }
    QAction *day_off = menu.addAction(tr("Take Today Off"), this, [this](bool off) {
        record->set_days_off(record->today(), record->today(),
                             off ? std::optional<QString>(QString()) : std::nullopt);
    });
    day_off->setCheckable(true);
    day_off->setChecked(record->days_off().day_off(record->today()).has_value());
    menu.addSeparator();
    QAction *history = menu.addAction(tr("History\u2026"), this, &MainWindow::show_history);
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    QAction *settings = menu.addAction(tr("Settings\u2026"), this, &MainWindow::show_settings);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QAction *data_file =
        menu.addAction(tr("Show Data File"), this, &MainWindow::show_data_file_folder);
    // A menu item has no accessible name of its own: screen readers read its tooltip and help.
    const QString path = QDir::toNativeSeparators(record->data_file());
    data_file->setToolTip(path);
    data_file->setWhatsThis(path);
    menu.setToolTipsVisible(true);
    menu.exec(event->globalPos());
}

const TaskRow *MainWindow::row_at(const QPoint &position) const
{
    for (const QWidget *child = childAt(position); child; child = child->parentWidget()) {
        if (const auto *row = qobject_cast<const TaskRow *>(child))
            return row;
    }
    return nullptr;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!maybe_save()) {
        event->ignore();
        return;
    }
    if (history_window)
        history_window->close();
    event->accept();
}

// A change still unsaved after a failed save is tried once more; if it still fails, the user
// decides whether to lose it.
bool MainWindow::maybe_save()
{
    QString reason;
    while (record->has_unsaved_change() && !record->save_again(&reason)) {
        const QMessageBox::StandardButton answer = MessageBox::ask_before_losing(
            this, tr("Your latest changes could not be saved to \"%1\": %2.\n\n"
                     "If you close now, they are lost.")
                      .arg(QDir::toNativeSeparators(record->data_file()), reason));
        if (answer == QMessageBox::Discard)
            return true;
        if (answer != QMessageBox::Retry)
            return false;
    }
    return true;
}

/*
 * Keeps the widgets in step with one record in a loop: a button, click or menu choice calls an
 * operation of the record, and the record's signals lead back to show_list or show_marks, which
 * redraw from what it then holds. Dialogs stand between the two where a name, an amount or a yes
 * is needed, and a cancelled one leaves the record as it was. The selection lives in the task
 * list, so handlers ask for it when they run and must allow for there being none. The day can
 * change under an open window, so several handlers fix or check the day before they act.
 */
#include "window/main_window.h"

#include "store/daily_record.h"
#include "store/task_name.h"
#include "window/amount_dialog.h"
#include "window/colour_button.h"
#include "window/day_summary.h"
#include "window/history_window.h"
#include "window/main_menu.h"
#include "window/message_box.h"
#include "window/note_dialog.h"
#include "window/progress_bar.h"
#include "window/record_history_window.h"
#include "window/record_warnings.h"
#include "window/rename_dialog.h"
#include "window/selection_row.h"
#include "window/settings_dialog.h"
#include "window/task_dialog.h"
#include "window/task_list.h"
#include "window/task_row.h"
#include "window/theme.h"
#include "window/window_commands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTime>
#include <QUrl>
#include <QVBoxLayout>

using theme::make_label;

// The build steps create the widgets that connect_record and show_list use, so they come first.
// They also run in the order in which the parts stand from top to bottom, since each appends to
// the same layout.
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
    // The window takes the layout's size hint and follows it as rows come and go; the user can't
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    build_heading(layout);
    build_list(layout);
    build_progress(layout);
    build_selection_row(layout);
    build_command_buttons(layout);

    connect_record();
    show_list();

    // The context menu and show_history dereference the commands, so they must exist before either
    // can run. Nothing called earlier in the constructor uses them.
    commands = new WindowCommands(record, this);
    connect(commands->history, &QAction::triggered, this, &MainWindow::show_history);
    connect(commands->settings, &QAction::triggered, this, &MainWindow::show_settings);
    connect(commands->rename, &QAction::triggered, this, &MainWindow::rename_chosen);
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
    // Made without a parent: the window becomes its owner once the margins' layout joins the
    // window's own. The extra layout is there only to keep 12 pixels free on each side of the
    // list.
    task_list = new TaskList;
    connect(task_list, &TaskList::flip_requested, this, &MainWindow::flip_or_ask_amount);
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
    selection_row = new SelectionRow;
    // Needs the task list, so build_list has to run before this.
    connect(task_list, &TaskList::selection_changed, selection_row, &SelectionRow::show_selection);
    connect(selection_row, &SelectionRow::move_wanted, this, &MainWindow::move_selected);
    layout->addWidget(selection_row, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
}

void MainWindow::build_command_buttons(QVBoxLayout *layout)
{
    // One entry per button, so that text, object name, colour and command stay together; a new
    // command needs only another line in the table.
    struct Button {
        QString text;
        const char *name;
        QColor colour;
        void (MainWindow::*run)();
    };
    const Button buttons[] = {
        {tr("+ Add"), "add_task", theme::add_button, &MainWindow::add_task},
        {tr("- Remove"), "remove_task", theme::remove_button, &MainWindow::remove_task},
        {tr("Clear All"), "clear_all", theme::clear_button, &MainWindow::clear_all},
        {tr("End of Day"), "end_of_day", theme::end_of_day_button, &MainWindow::end_of_day},
    };
    auto *button_row = new QWidget;
    auto *button_layout = new QHBoxLayout(button_row);
    button_layout->setContentsMargins(3, 0, 3, 0);
    button_layout->setSpacing(3 + 3);
    for (const Button &shown : buttons) {
        auto *button = new ColourButton(shown.text, shown.colour, 8, 4);
        button->setObjectName(QString::fromLatin1(shown.name));
        // The connection keeps its own copy of the member pointer, so the table may go when this
        // method returns.
        connect(button, &QPushButton::clicked, this, shown.run);
        button_layout->addWidget(button);
    }
    layout->addWidget(button_row, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
}

void MainWindow::connect_record()
{
    warnings = new RecordWarnings(record, this);
    connect(record, &DailyRecord::list_changed, this, &MainWindow::show_list);
    connect(record, &DailyRecord::marks_changed, this, &MainWindow::show_marks);
    // A skip can take today's mark off.
    connect(record, &DailyRecord::days_off_changed, this, &MainWindow::show_marks);
    // What is due and what each row says depend on the date as well, so they are worked out again
    // for the new day along with the label.
    connect(record, &DailyRecord::day_changed, this, [this](const QDate &today) {
        date_label->setText(shown_date(today));
        task_list->show_days_off(DueRule::on(record->document(), today), today, record->marks(),
                                 row_texts());
    });
    // Connected after show_list, and slots run in the order of their connection: the rows already
    // show the new list when the selection is checked against it.
    connect(record, &DailyRecord::list_changed, this, &MainWindow::forget_selection_of_gone_task);
    // The note is stamped with the time the signal arrives and kept here, because the history
    // window may not exist yet; show_history hands it over when it opens.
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
    task_list->show_days_off(DueRule::on(record->document(), record->today()), record->today(),
                             record->marks(), row_texts());
}

void MainWindow::show_marks()
{
    // The list of tasks is the same after a change of marks, so the rows stay and only their state
    // is set, where show_list passes the tasks anew.
    task_list->show_marks(record->marks());
    show_progress();
    // A task marked done is no longer skipped.
    task_list->show_days_off(DueRule::on(record->document(), record->today()), record->today(),
                             record->marks(), row_texts());
}

void MainWindow::show_progress()
{
    const qsizetype total = record->task_count();
    const qsizetype done = record->marks().size();
    progress_label->setText(tr("%1 of %2 complete").arg(done).arg(total));
    // With 3 marks on 4 tasks the bar gets 0.75; without the cast the integer division would give
    // 0. An empty list has no share to work out, so it gets 0 instead of a division by zero.
    progress_bar->set_fraction(total == 0 ? 0.0 : static_cast<double>(done) / total);
}

void MainWindow::show_history()
{
    // Made at the first call and then kept, so undo is offered in it just once. The document, day
    // and merge note are handed over at every call, whether the window is new or not.
    if (!history_window) {
        history_window = history_window_of(record, this);
        commands->offer_undo_in(history_window);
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
    // Blocks until the dialog is closed. Its result isn't looked at, and nothing in this window
    // depends on it.
    dialog.exec();
}

void MainWindow::add_task()
{
    // Tells a cancelled dialog from one accepted with an empty name: the text is empty in both. An
    // accepted text goes to the record as typed.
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
    // The name was copied above, so it outlasts the selection. Clearing first means that the
    // handlers of the record's change no longer find the removed task selected.
    task_list->clear_selection();
    selection_row->show_no_selection();
    record->remove_task(*name);
}

void MainWindow::rename_chosen()
{
    // The context menu stores the task under the pointer in the action's data and takes it out
    // when it is destroyed. Triggered in any other way, the action has no data and the selected
    // task is meant. The check against the record's tasks drops a name that is no longer in the
    // list.
    const QString over = commands->rename->data().toString();
    const std::optional<QString> name = over.isEmpty() ? task_list->selected() : over;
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
    // Read before the rename: once the old name is gone from the list,
    // forget_selection_of_gone_task clears the selection, and it could no longer be told that this
    // task had it.
    const bool was_selected = task_list->selected() == name;
    // The rename is tried whether or not the task was selected; only a successful one of the
    // selected task moves the selection to the new name, in its trimmed form.
    if (record->rename_task(name, dialog.typed_name()) && was_selected)
        task_list->select(trim_task_name(dialog.typed_name()));
}

void MainWindow::ask_for_task(const QString &name)
{
    const QDate today = record->today();
    // Counts the days on which the task was done, today included: for 7 it looks at today and the
    // six days before. It holds `name` by reference, which is sound because the dialog using it
    // ends within this method.
    const auto done_in = [this, &name, today](int days) {
        int done = 0;
        for (int back = 0; back < days; ++back)
            done += done_on(record->document(), day_key(today.addDays(-back))).contains(name);
        return done;
    };
    TaskDialog dialog(name,
                      TaskSettings::of(record->days_off(), record->task_details(), name, today),
                      done_in, this);
    if (dialog.exec() == QDialog::Accepted)
        record->set_task_settings(name, dialog.settings());
}

// A measured task is done by its amount: asked for instead of a flip.
void MainWindow::flip_or_ask_amount(const QString &name)
{
    const QDate today = record->today();
    const std::optional<TaskDetails::Measure> measure = record->task_details().measure(name, today);
    if (!measure) {
        record->flip_mark(name); // which writes nothing on a day that ended meanwhile
        return;
    }
    // On a day that has ended meanwhile (a wake from sleep), the window turns to the new one
    // and nothing is asked: the user chose for the day shown.
    if (record->turn_to_current_day())
        return;
    AmountDialog dialog(name, today, *measure, record->day_details().amount(today, name), this);
    // The amount is set only if the dialog was accepted. A cancelled dialog and a refused amount
    // both end in the redraw.
    if (dialog.exec() != QDialog::Accepted || !record->set_amount(today, name, dialog.amount()))
        task_list->show_marks(record->marks()); // the row shows the record's mark again
}

// What each task's row says of it beyond why it is not due: its question, its description and
// today's amount, a line each.
QHash<QString, QString> MainWindow::row_texts() const
{
    QHash<QString, QString> texts;
    const QDate today = record->today();
    const TaskDetails details = record->task_details();
    // Without any task details there is no question, description or measure to show, so the day's
    // details needn't be read.
    if (details.timelines.empty())
        return texts;
    const DayDetails days = DayDetails::of_day(record->document(), day_key(today));
    for (const QString &name : record->tasks()) {
        QStringList lines;
        for (const char *field : {"question", "description"}) {
            if (const QString text = details.text(name, field, today); !text.isEmpty())
                lines.append(text);
        }
        // A measured task gets this line even when no amount has been entered today, so
        // amount_text is given the missing amount too.
        if (const std::optional<TaskDetails::Measure> measure = details.measure(name, today))
            lines.append(amount_text(days.amount(today, name), *measure));
        // A task with nothing to say is left out, so a reader of the result must take a missing
        // name as no text.
        if (!lines.isEmpty())
            texts.insert(name, lines.join(u'\n'));
    }
    return texts;
}

// The note goes on the day the dialog names, should the day change while it is open.
void MainWindow::ask_for_note(const QString &name)
{
    // The result is ignored, unlike in flip_or_ask_amount: if the day has ended, the window turns
    // to the new one and the note is asked for that day.
    record->turn_to_current_day();
    const QDate day = record->today();
    NoteDialog dialog(name, day, record->day_details().note(day, name), this);
    if (dialog.exec() == QDialog::Accepted)
        record->set_note(day, name, dialog.note());
}

void MainWindow::ask_for_import()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Import"), QDir::homePath(),
                                     tr("Other trackers' files (*.db *.zip *.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    // Filled by the import in either case: with what came on success, with the reason on failure.
    QString told;
    if (record->import_file(path, &told))
        MessageBox::inform(this, tr("Import"), told);
    else
        MessageBox::warn(this, told);
}

void MainWindow::ask_for_export()
{
    // Each kind by the ending its name needs, added when the name lacks it.
    const QStringList kinds{tr("Loop CSV export (*.zip)"), tr("Loop backup (*.db)"),
                            tr("Table of days (*.csv)")};
    // Goes in as the kind offered first and comes back as the one the user picked.
    QString kind = kinds.first();
    QString path = QFileDialog::getSaveFileName(
        this, tr("Export"), QDir::home().filePath(QStringLiteral("Tallyrow.zip")),
        kinds.join(QStringLiteral(";;")), &kind);
    if (path.isEmpty())
        return;
    // Takes what follows the asterisk and drops the closing bracket: "Loop backup (*.db)" gives
    // ".db)" and then ".db". A translated kind must therefore keep one asterisk and end with its
    // pattern in brackets.
    const QString ending = kind.section(u'*', 1).chopped(1);
    // "list" saved as a backup becomes "list.db". A name that already has one of the other endings
    // keeps it, so "days.csv" stays as it is whichever kind was picked.
    if (!path.endsWith(ending, Qt::CaseInsensitive) && !path.endsWith(u".zip") &&
        !path.endsWith(u".db") && !path.endsWith(u".csv"))
        path += ending;
    QString told;
    if (record->export_file(path, &told))
        MessageBox::inform(this, tr("Export"), told);
    else
        MessageBox::warn(this, told);
}

// An undo may take away the selected task; the selection goes with it, as after Remove.
void MainWindow::forget_selection_of_gone_task()
{
    // A rename also takes the old name out of the list, so the selection may be cleared here and
    // then set again by rename_task.
    const std::optional<QString> name = task_list->selected();
    if (!name || name->isEmpty() || record->tasks().contains(*name))
        return;
    task_list->clear_selection();
    selection_row->show_no_selection();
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
    // When the record reports that the day was not ended, no summary is shown.
    if (!record->end_day())
        return;
    MessageBox::inform(
        this, tr("End of Day Summary"),
        day_summary(shown_date(record->today()), record->tasks(), record->marked_tasks()));
}

void MainWindow::show_data_file_folder()
{
    const QString folder = QFileInfo(record->data_file()).absolutePath();
    // The answer can come after this window is gone, since the process isn't owned by it. The
    // guarded pointer turns null then, and the warning is dropped.
    const QPointer<MainWindow> window(this);
    const auto unanswered = [window, folder] {
        if (window)
            MessageBox::warn(window, tr("The folder \"%1\" of the data file could not be opened: "
                                        "no file manager answered.")
                                         .arg(QDir::toNativeSeparators(folder)));
    };
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            unanswered();
        return;
    }
    // Qt's own opening runs xdg-open detached and can't tell that it found nothing to open the
    // folder with. Without a parent, a file manager it runs outlives this program.
    auto *process = new QProcess;
    // The process has no parent, so it must delete itself; deleteLater is used because this runs
    // inside its own signal. An exit code other than 0 means that the folder was not opened.
    connect(process, &QProcess::finished, process,
            [process, unanswered](int code, QProcess::ExitStatus status) {
                process->deleteLater();
                if (status != QProcess::NormalExit || code != 0)
                    unanswered();
            });
    connect(process, &QProcess::errorOccurred, process,
            [process, unanswered](QProcess::ProcessError error) {
                // A process that never started sends no finished signal, so it is deleted and
                // reported here. After a crash finished follows, and handling it here as well
                // would warn twice.
                if (error != QProcess::FailedToStart)
                    return;
                process->deleteLater();
                unanswered();
            });
    // The folder goes as a URL in an argument of its own, with no shell between, so spaces in its
    // path need no quoting.
    process->start(opener, {QUrl::fromLocalFile(folder).toString()});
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
    const TaskRow *row = row_at(event->pos());
    // The task's name is copied, because the row may be replaced while the menu is open. Off any
    // row the menu gets no task and leaves out the task's actions. The menu must outlive the
    // choice made in it, since its destructor clears the name that rename_chosen reads.
    MainMenu menu(record, *commands, row ? std::optional(row->name()) : std::nullopt, this);
    connect(&menu, &MainMenu::task_wanted, this, &MainWindow::ask_for_task);
    connect(&menu, &MainMenu::note_wanted, this, &MainWindow::ask_for_note);
    connect(&menu, &MainMenu::data_file_folder_wanted, this, &MainWindow::show_data_file_folder);
    connect(&menu, &MainMenu::import_wanted, this, &MainWindow::ask_for_import);
    connect(&menu, &MainMenu::export_wanted, this, &MainWindow::ask_for_export);
    menu.exec(event->globalPos());
}

const TaskRow *MainWindow::row_at(const QPoint &position) const
{
    // childAt gives the innermost widget, which may be a label or box inside a row, so the search
    // climbs through the parents until it meets a row or runs out of them.
    for (const QWidget *child = childAt(position); child; child = child->parentWidget()) {
        if (const auto *row = qobject_cast<const TaskRow *>(child))
            return row;
    }
    return nullptr;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Asked before anything is closed: if the user backs out, both this window and the history
    // window stay as they were.
    if (!warnings->may_close()) {
        event->ignore();
        return;
    }
    if (history_window)
        history_window->close();
    event->accept();
}

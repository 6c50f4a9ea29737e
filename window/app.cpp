#include "window/app.h"

#include "window/day_clock.h"
#include "window/day_summary.h"
#include "window/history_window.h"
#include "window/list_viewport.h"
#include "window/message_text.h"
#include "window/progress_bar.h"
#include "window/task_name.h"
#include "window/task_row.h"
#include "window/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

using theme::make_button;
using theme::make_label;
using theme::set_colour;

App::App(QWidget *root, const QString &data_file, Clock clock)
    : root(root)
    , data_file(data_file)
    , clock(std::move(clock))
{
    root->setWindowTitle(QStringLiteral("Daily Tallyrow"));
    set_colour(root, QPalette::Window, theme::window);
    root->setAutoFillBackground(true);

    QString problem;
    std::optional<Document> loaded = load_data(data_file, &problem);
    today = current_day();
    if (loaded)
        problem = document_problem(*loaded, today.toStdString());
    if (!problem.isEmpty()) {
        load_error = QStringLiteral("The data file \"%1\" can't be used: %2.\n\n"
                                    "It has been left as it is. Correct it, or move it "
                                    "elsewhere to start with an empty list, then start Daily "
                                    "Tallyrow again.")
                         .arg(QDir::toNativeSeparators(data_file), problem);
        return;
    }
    data = std::move(*loaded);

    build_ui();
    refresh();
    // No button shows a focus ring until the user presses Tab.
    root->setFocus();

    // A window left open past midnight goes on with the new day.
    root->installEventFilter(this);
    midnight_timer.setObjectName(QStringLiteral("midnight_timer"));
    midnight_timer.setSingleShot(true);
    midnight_timer.setTimerType(Qt::PreciseTimer);
    connect(&midnight_timer, &QTimer::timeout, this, &App::check_date);
    arm_midnight_timer();

    // Looking back: a menu on the right button anywhere in the window, and Ctrl+H.
    root->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(root, &QWidget::customContextMenuRequested, this, &App::show_window_menu);
    auto *history_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), root);
    connect(history_shortcut, &QShortcut::activated, this, &App::show_history);
}

void App::show_window_menu(const QPoint &pos)
{
    QMenu menu(root);
    QAction *history = menu.addAction(QStringLiteral("History\u2026"), this, &App::show_history);
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    menu.exec(root->mapToGlobal(pos));
}

void App::show_history()
{
    if (!history_window) {
        history_window = new HistoryWindow(root);
        connect(this, &App::record_changed, history_window, [this] {
            if (history_window->isVisible())
                history_window->show_document(data, today_date());
        });
        connect(this, &App::todays_entry_changed, history_window, [this] {
            if (history_window->isVisible())
                history_window->show_entry_change(data, today_date());
        });
    }
    history_window->show_document(data, today_date());
    history_window->show();
    history_window->raise();
    history_window->activateWindow();
}

void App::build_ui()
{
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    build_heading(layout);
    build_list(layout);
    build_progress(layout);
    build_selection_row(layout);
    build_command_buttons(layout);
}

void App::build_heading(QVBoxLayout *layout)
{
    layout->addSpacing(12);
    layout->addWidget(
        make_label(QStringLiteral("Daily Tallyrow"), theme::heading, theme::font(13, QFont::Bold)),
        0, Qt::AlignHCenter);
    date_label = make_label(today, theme::date, theme::font(9));
    date_label->setObjectName(QStringLiteral("date_label"));
    layout->addWidget(date_label, 0, Qt::AlignHCenter);
    layout->addSpacing(6 + 4);
}

void App::build_list(QVBoxLayout *layout)
{
    auto *outer = new QFrame;
    outer->setObjectName(QStringLiteral("outer"));
    outer->setFrameStyle(QFrame::Box | QFrame::Plain);
    outer->setLineWidth(1);
    set_colour(outer, QPalette::WindowText, theme::list_border);
    set_colour(outer, QPalette::Window, theme::list);
    outer->setAutoFillBackground(true);
    auto *outer_layout = new QHBoxLayout(outer);
    outer_layout->setContentsMargins(0, 0, 0, 0);
    outer_layout->setSpacing(0);
    auto *scroll_bar = new QScrollBar(Qt::Vertical);
    scroll_bar->setObjectName(QStringLiteral("scroll_bar"));
    scroll_bar->setFocusPolicy(Qt::NoFocus);
    scroll_bar->setPalette(QApplication::palette(scroll_bar));
    canvas = new ListViewport(scroll_bar, outer);
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->setMinimumSize(300, 220);
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    outer_layout->addWidget(canvas);
    outer_layout->addWidget(scroll_bar);
    auto *outer_margins = new QHBoxLayout;
    outer_margins->setContentsMargins(12, 0, 12, 0);
    outer_margins->addWidget(outer);
    layout->addLayout(outer_margins);
    layout->addSpacing(4 + 4);

    inner = canvas->contents();
    inner->setFont(theme::font(9));
    set_colour(inner, QPalette::WindowText, theme::name);
    set_colour(inner, QPalette::Text, theme::name);
    set_colour(inner, QPalette::Base, theme::indicator);
    auto *rows_layout = new QVBoxLayout(inner);
    rows_layout->setContentsMargins(2, 1, 2, 1);
    rows_layout->setSpacing(2);
    rows_layout->setSizeConstraint(QLayout::SetFixedSize);
    row_metrics = TaskRow::metrics_for(inner);
}

void App::build_progress(QVBoxLayout *layout)
{
    progress_label = make_label(QString(), theme::progress_text, theme::font(8));
    progress_label->setObjectName(QStringLiteral("progress_label"));
    layout->addWidget(progress_label, 0, Qt::AlignHCenter);
    layout->addSpacing(2);
    prog_canvas = new ProgressBar;
    prog_canvas->setObjectName(QStringLiteral("prog_canvas"));
    layout->addWidget(prog_canvas, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
}

void App::build_selection_row(QVBoxLayout *layout)
{
    auto *selection_row = new QWidget;
    auto *selection_layout = new QHBoxLayout(selection_row);
    selection_layout->setContentsMargins(0, 0, 0, 0);
    selection_layout->setSpacing(0);
    selection_layout->addWidget(
        make_label(QStringLiteral("Selected:"), theme::selection_caption, theme::font(8)));
    selection_layout->addSpacing(4);
    sel_label =
        make_label(QStringLiteral("(none)"), theme::selection, theme::font(8, QFont::Normal, true));
    sel_label->setObjectName(QStringLiteral("sel_label"));
    sel_label->setFixedWidth(theme::character_width(sel_label->font(), 22));
    // At the left edge whatever the script: a label aligns a right-to-left name to the right.
    sel_label->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    selection_layout->addWidget(sel_label);
    auto *up_button = make_button(QStringLiteral("\u25B2"), theme::move_button, 6, 2);
    up_button->setObjectName(QStringLiteral("move_up"));
    up_button->setAccessibleName(QStringLiteral("Move up"));
    auto *down_button = make_button(QStringLiteral("\u25BC"), theme::move_button, 6, 2);
    down_button->setObjectName(QStringLiteral("move_down"));
    down_button->setAccessibleName(QStringLiteral("Move down"));
    selection_layout->addSpacing(2);
    selection_layout->addWidget(up_button);
    selection_layout->addSpacing(2 + 2);
    selection_layout->addWidget(down_button);
    selection_layout->addSpacing(2);
    connect(up_button, &QPushButton::clicked, this, &App::move_up);
    connect(down_button, &QPushButton::clicked, this, &App::move_down);
    layout->addWidget(selection_row, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
}

void App::build_command_buttons(QVBoxLayout *layout)
{
    struct Command {
        QString text;
        const char *name;
        QColor colour;
        void (App::*run)();
    };
    const Command commands[] = {
        {QStringLiteral("+ Add"), "add_item", theme::add_button, &App::add_item},
        {QStringLiteral("- Remove"), "remove_item", theme::remove_button, &App::remove_item},
        {QStringLiteral("Clear All"), "clear_checks", theme::clear_button, &App::clear_checks},
        {QStringLiteral("End of Day"), "end_of_day", theme::end_of_day_button, &App::end_of_day},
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

void App::refresh()
{
    const double scroll_pos = canvas->top_fraction();

    // Rows are kept from one refresh to the next: an Add makes and shows one row, where
    // making all of them anew, each shown one by one, walks all of its siblings. Most
    // refreshes change marks or the day, not the list: then only the marks are shown again.
    const QStringList done = today_done();
    const QSet<QString> done_names(done.begin(), done.end());
    if (!show_marks(done_names))
        show_tasks(task_names(data), done_names);
    inner->layout()->activate();

    update_progress();
    defer(10, [this, scroll_pos] { canvas->move_to_fraction(scroll_pos); });
    emit record_changed(); // the list, or a day's marks, or the day itself changed
}

// Shows the marks on rows that stand for the tasks of "items" in its order. False at the first
// row that stands for another task, or when there are more or fewer rows: the rows from there
// on show what they showed before.
bool App::show_marks(const QSet<QString> &done_names)
{
    const Json &items = data.members().at("items");
    if (static_cast<qsizetype>(items.size()) != rows.size())
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        TaskRow *row = rows[i];
        const QString &name = row->name();
        if (!QAnyStringView::equal(name, QUtf8StringView(items[i].get_ref<const std::string &>())))
            return false;
        const bool is_done = done_names.contains(name);
        row->set_done(is_done);
        row->set_selected(selected_item == name);
        check_vars[name] = is_done;
    }
    return true;
}

// Gives each row the task now at its place, makes the rows missing and deletes those left
// over. Rows are only deleted here, never while handling an event of their own: refreshes run
// from the buttons, and a new day waits until no dialog is open.
void App::show_tasks(const QStringList &names, const QSet<QString> &done_names)
{
    while (rows.size() > names.size())
        delete rows.takeLast();
    check_vars.clear();
    row_frames.clear();
    check_vars.reserve(names.size());
    row_frames.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        const bool is_done = done_names.contains(name);
        const bool is_selected = selected_item == name;
        if (i < rows.size()) {
            rows[i]->show_task(name, is_done, is_selected);
        } else {
            auto *row = new TaskRow(name, is_done, is_selected, row_metrics, inner);
            connect(row, &TaskRow::select_requested, this, &App::select_item);
            connect(row, &TaskRow::flip_requested, this, &App::_debug_toggle);
            inner->layout()->addWidget(row);
            rows.append(row);
        }
        row_frames.insert(name, rows[i]);
        check_vars.insert(name, is_done);
    }
}

void App::select_item(const QString &name)
{
    const std::optional<QString> prev = selected_item;
    selected_item = name;
    sel_label->setText(shortened_task_name(name));
    const bool cut = sel_label->text() != name || sel_label->fontMetrics().horizontalAdvance(
                                                      sel_label->text()) > sel_label->width();
    sel_label->setToolTip(cut ? name : QString());
    if (prev && !prev->isEmpty()) {
        if (TaskRow *row = row_frames.value(*prev))
            row->set_selected(false);
    }
    if (TaskRow *row = row_frames.value(name))
        row->set_selected(true);
    defer(5, [this, name] { _scroll_to_item(name); });
}

void App::_scroll_to_item(const QString &name)
{
    const TaskRow *row = row_frames.value(name);
    if (!row)
        return;
    inner->layout()->activate(); // the sizes read next must be current
    canvas->ensure_visible(row);
}

void App::_debug_toggle(const QString &name)
{
    const auto state = check_vars.find(name);
    if (state == check_vars.end())
        return;
    // After a sleep or a change of the clock the rows may stand for a day that is over: the
    // window turns to the current day instead, and no mark lands under the old one. The
    // rows can't be rebuilt while one of them handles its own event, hence the deferral.
    if (!day_is_current()) {
        QTimer::singleShot(0, this, &App::check_date);
        return;
    }
    if (!today_entry_writable())
        return;
    *state = !*state;
    row_frames.value(name)->set_done(*state);
    save_today();
}

void App::save_today()
{
    QStringList done;
    QSet<QString> written; // a hand-edited list may hold a name twice
    for (const QString &name : task_names(data)) {
        if (check_vars.value(name) && !written.contains(name)) {
            written.insert(name);
            done.append(name);
        }
    }
    set_done_on(data, today.toStdString(), done);
    save_data();
    update_progress();
    emit todays_entry_changed();
}

void App::update_progress()
{
    const qsizetype total = data.members().at("items").size();
    const qsizetype done = std::count(check_vars.cbegin(), check_vars.cend(), true);
    progress_label->setText(QStringLiteral("%1 of %2 complete").arg(done).arg(total));
    prog_canvas->set_fraction(total == 0 ? 0.0 : static_cast<double>(done) / total);
}

void App::add_item()
{
    bool accepted = false;
    const QString text =
        QInputDialog::getText(root, QStringLiteral("Add Item"), QStringLiteral("Task name:"),
                              QLineEdit::Normal, QString(), &accepted);
    if (!accepted)
        return;
    if (!add_task(data, trim_task_name(text)))
        return;
    save_data();
    refresh();
}

void App::remove_item()
{
    if (!selected_item || selected_item->isEmpty()) {
        inform(QStringLiteral("Remove"), QStringLiteral("Click an item to select it first."));
        return;
    }
    const QString name = *selected_item;
    if (!ask(QStringLiteral("Remove"), QStringLiteral("Remove \"") + name + QStringLiteral("\"?")))
        return;
    remove_task(data, name);
    selected_item.reset();
    sel_label->setText(QStringLiteral("(none)"));
    sel_label->setToolTip(QString());
    save_data();
    refresh();
}

void App::move_up()
{
    move_selected(-1);
}

void App::move_down()
{
    move_selected(+1);
}

void App::move_selected(int step)
{
    if (!selected_item || selected_item->isEmpty())
        return;
    if (!move_task(data, *selected_item, step))
        return;
    save_data();
    refresh();
}

void App::clear_checks()
{
    if (!ask(QStringLiteral("Clear"), QStringLiteral("Uncheck everything for today?")))
        return;
    roll_over(); // the question may have been answered on a later day
    if (!today_entry_writable())
        return;
    set_done_on(data, today.toStdString(), {});
    save_data();
    refresh();
}

void App::end_of_day()
{
    roll_over();
    if (!today_entry_writable())
        return;
    save_today();
    inform(QStringLiteral("End of Day Summary"),
           day_summary(today, task_names(data), today_done()));
}

void App::defer(int msec, const std::function<void()> &work)
{
    // A timer of its own for each piece, never cancelled, so that several can be pending; it
    // is a child of this object until it has run, which is how tests know it has.
    auto *timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("deferred"));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [timer, work] {
        work();
        timer->deleteLater();
    });
    timer->start(msec);
}

bool App::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != root)
        return false;
    if (event->type() == QEvent::WindowActivate)
        check_date();
    if (event->type() == QEvent::Close) {
        if (!confirm_close()) {
            event->ignore();
            return true;
        }
        if (history_window)
            history_window->close();
    }
    return false;
}

bool App::save_data()
{
    QString reason;
    if (write_document(&reason))
        return true;
    warn(QStringLiteral("Your change could not be saved to \"%1\": %2.\n\n"
                        "It is kept, and will be written with your next change.")
             .arg(QDir::toNativeSeparators(data_file), reason));
    return false;
}

bool App::write_document(QString *reason)
{
    unsaved_change = !::save_data(data_file, data, writer, reason);
    return !unsaved_change;
}

bool App::confirm_close()
{
    QString reason;
    while (unsaved_change && !write_document(&reason)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Daily Tallyrow"),
                        QStringLiteral("Your latest changes could not be saved to \"%1\": %2.\n\n"
                                       "If you close now, they are lost.")
                            .arg(QDir::toNativeSeparators(data_file), reason),
                        QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel, root);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Retry);
        const int answer = box.exec();
        if (answer == QMessageBox::Discard)
            return true;
        if (answer != QMessageBox::Retry)
            return false;
    }
    return true;
}

bool App::save_before_quit()
{
    QString reason;
    if (!unsaved_change || write_document(&reason))
        return true;
    qCritical("Daily Tallyrow: the latest changes could not be saved to \"%s\": %s. They are lost.",
              qPrintable(QDir::toNativeSeparators(data_file)), qPrintable(reason));
    return false;
}

void App::check_date()
{
    // A dialog may have been opened by a row's own handler (a warning after a failed save);
    // the rows must outlive it, so the new day waits until it is closed.
    if (QApplication::activeModalWidget()) {
        midnight_timer.start(1000);
        return;
    }
    if (roll_over())
        today_entry_writable(); // tells the user at once if the new day's entry is odd
    arm_midnight_timer();
}

bool App::roll_over()
{
    if (day_is_current())
        return false;
    today = current_day();
    date_label->setText(today);
    refresh();
    return true;
}

bool App::day_is_current() const
{
    return current_day() == today;
}

QDate App::today_date() const
{
    return QDate::fromString(today, Qt::ISODate);
}

QString App::current_day() const
{
    return QString::fromStdString(day_key(clock().date()));
}

bool App::today_entry_writable()
{
    // Start-up refuses a file whose entry for today holds more than task names; a day that
    // began while the program ran gets the same care: its entry is kept, and the user told.
    const QString problem = document_problem(data, today.toStdString());
    if (problem.isEmpty())
        return true;
    warn(QStringLiteral("Today's marks can't be saved to \"%1\": %2.\n\n"
                        "That entry has been left as it is. Close Daily Tallyrow, correct the "
                        "file, and start it again.")
             .arg(QDir::toNativeSeparators(data_file), problem));
    return false;
}

void App::arm_midnight_timer()
{
    midnight_timer.start(msecs_until_next_day(clock()));
}

QStringList App::today_done() const
{
    return done_on(data, today.toStdString());
}

bool App::ask(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, root);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    show_text_left_to_right(&box);
    return box.exec() == QMessageBox::Yes;
}

void App::warn(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Daily Tallyrow"), text, QMessageBox::Ok,
                    root);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void App::inform(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, root);
    box.setTextFormat(Qt::PlainText);
    show_text_left_to_right(&box);
    box.exec();
}

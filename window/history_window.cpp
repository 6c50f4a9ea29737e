/*
 * Lays out the history as a year row, a map of days, the chosen day's list and tables with
 * pictures, all fed from one Figures object built in show_document. The map holds the period and
 * the cursor; its signals lead to show_day, which remembers the day and fills the list. Changes
 * the user asks for leave as signals, some after a dialog, and the document itself is not altered
 * here. New contents come in through show_document, or show_entry_change when only today's entry
 * differs. show_document has to come first, since most handlers read the figures unchecked.
 */
#include "window/history_window.h"

#include "window/amount_dialog.h"
#include "window/day_view.h"
#include "window/days_off_dialog.h"
#include "window/note_dialog.h"
#include "window/task_dialog.h"
#include "window/task_figures_table.h"
#include "window/task_pictures.h"
#include "window/theme.h"
#include "window/year_map.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

// Qt::Window keeps this a window of its own although it has a parent, which still owns and deletes
// it.
HistoryWindow::HistoryWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr("Tallyrow History"));
    setObjectName(QStringLiteral("history_window"));
    theme::set_colour(this, QPalette::Window, theme::window);
    theme::set_colour(this, QPalette::WindowText, theme::name);
    theme::set_colour(this, QPalette::Base, theme::list);
    theme::set_colour(this, QPalette::AlternateBase, theme::window);
    theme::set_colour(this, QPalette::Text, theme::name);
    theme::set_colour(this, QPalette::Button, theme::progress_trough);
    theme::set_colour(this, QPalette::ButtonText, Qt::white);
    // A button that can't be used looks so.
    QPalette greyed = palette();
    greyed.setColor(QPalette::Disabled, QPalette::ButtonText, theme::date);
    greyed.setColor(QPalette::Disabled, QPalette::Button, theme::window);
    setPalette(greyed);
    theme::set_colour(this, QPalette::Highlight, theme::selected_row);
    setAutoFillBackground(true);
    setFont(theme::font(9));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    build_year_row(layout);
    build_map(layout);
    auto *below_map = new QHBoxLayout;
    build_day_view(below_map);
    build_tables(below_map);
    layout->addLayout(below_map, 1);
    merge_label = new QLabel;
    merge_label->setObjectName(QStringLiteral("merge_note"));
    merge_label->setWordWrap(true);
    merge_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    merge_label->hide();
    layout->addWidget(merge_label);
    // Comes after the builders, because it links widgets that they create.
    set_tab_order();
    map->setFocus(); // the keys start on the days
    // Beside the main window on a screen 1280 pixels wide.
    resize(900, 760);
}

void HistoryWindow::show_merge_note(const QString &note)
{
    merge_label->setText(note);
    merge_label->setVisible(!note.isEmpty());
}

// Keys arrive here only when the focused child has not used them, so a child that handles Escape
// itself keeps it.
void HistoryWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window, as it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

void HistoryWindow::build_year_row(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    previous_year = new QToolButton;
    previous_year->setObjectName(QStringLiteral("previous_year"));
    previous_year->setText(QStringLiteral("\u25C0"));
    previous_year->setAccessibleName(tr("Previous year"));
    next_year = new QToolButton;
    next_year->setObjectName(QStringLiteral("next_year"));
    next_year->setText(QStringLiteral("\u25B6"));
    next_year->setAccessibleName(tr("Next year"));
    year_label = theme::make_label(QString(), theme::heading, theme::font(13, QFont::Bold));
    year_label->setObjectName(QStringLiteral("year_label"));
    // The last twelve months come after this calendar year.
    connect(previous_year, &QToolButton::clicked, this,
            [this] { show_year(year() == 0 ? figures->today().year() : year() - 1); });
    // Year 0 of the map stands for the last twelve months. With today in 2025, this button leads
    // from 2024 to 2025 and from there to the last twelve months, where it is disabled; the
    // previous button leads from there back to 2025.
    connect(next_year, &QToolButton::clicked, this, [this] {
        if (year() == figures->today().year())
            show_last_months();
        else
            show_year(year() + 1);
    });
    row->addWidget(previous_year);
    row->addWidget(year_label);
    row->addWidget(next_year);
    row->addSpacing(12);
    days_off_button = new QToolButton;
    days_off_button->setObjectName(QStringLiteral("days_off_button"));
    days_off_button->setText(tr("Days Off\u2026"));
    connect(days_off_button, &QToolButton::clicked, this, &HistoryWindow::ask_for_days_off);
    row->addWidget(days_off_button);
    row->addStretch();
    left_out_label = theme::make_label(QString(), theme::date, theme::font(8));
    left_out_label->setObjectName(QStringLiteral("left_out_label"));
    row->addWidget(left_out_label);
    layout->addLayout(row);
}

void HistoryWindow::build_map(QVBoxLayout *layout)
{
    map = new YearMap(this);
    connect(map, &YearMap::day_chosen, this, &HistoryWindow::show_day);
    // A wanted day may lie outside the period shown, so it goes through go_to_day, which can turn
    // the map first; a chosen day goes straight to the list.
    connect(map, &YearMap::day_wanted, this, &HistoryWindow::go_to_day);
    // The day's list follows the map's cursor, as a calendar's selection does.
    connect(map, &YearMap::current_day_changed, this, [this](const QDate &day) {
        // The list is not filled a second time for the day it already shows. Callers with new
        // figures for the same day must therefore call show_day themselves.
        if (day != shown_day)
            show_day(day);
    });
    layout->addWidget(map->month_ruler());
    layout->addWidget(map);
    layout->addWidget(YearMap::make_legend());
}

void HistoryWindow::build_day_view(QHBoxLayout *layout)
{
    day_view = new DayView;
    // Marks and skips are handed straight on; the three requests below them open a dialog first.
    connect(day_view, &DayView::mark_wanted, this, &HistoryWindow::mark_wanted);
    connect(day_view, &DayView::skip_wanted, this, &HistoryWindow::skip_wanted);
    connect(day_view, &DayView::task_wanted, this, &HistoryWindow::ask_for_task);
    connect(day_view, &DayView::note_wanted, this, &HistoryWindow::ask_for_note);
    connect(day_view, &DayView::amount_wanted, this, &HistoryWindow::ask_for_amount);
    layout->addWidget(day_view, 1);
}

void HistoryWindow::build_tables(QHBoxLayout *layout)
{
    auto *tables = new QVBoxLayout;
    perfect_days_label = theme::make_label(QString(), theme::name, theme::font(9));
    perfect_days_label->setObjectName(QStringLiteral("perfect_days_label"));
    perfect_days_label->setWordWrap(true);
    tables->addWidget(perfect_days_label);
    task_table = new TaskFiguresTable;
    task_table->setObjectName(QStringLiteral("task_table"));
    task_table->setAccessibleName(tr("Tasks"));
    tables->addWidget(task_table, 2);
    pictures = new TaskPictures;
    pictures->setObjectName(QStringLiteral("task_pictures"));
    tables->addWidget(pictures, 3);
    removed_label =
        theme::make_label(tr("Removed tasks"), theme::heading, theme::font(9, QFont::Bold));
    tables->addWidget(removed_label);
    removed_table = new TaskFiguresTable;
    removed_table->setObjectName(QStringLiteral("removed_table"));
    removed_table->setAccessibleName(tr("Removed tasks"));
    tables->addWidget(removed_table, 1);
    layout->addLayout(tables, 3);
    // The pictures follow the task chosen in either table.
    for (TaskFiguresTable *table : {task_table, removed_table}) {
        // Of the signal's arguments only the new row is taken. Without a current cell it is -1,
        // item() gives null and no other task is chosen.
        connect(table, &QTableWidget::currentCellChanged, this, [this, table](int row) {
            if (const QTableWidgetItem *name = table->item(row, 0))
                pictures->choose_task(name->text());
        });
    }
}

// Tab goes down the window as it reads: the years, the map, the day, the tables.
void HistoryWindow::set_tab_order()
{
    // Each call places its second widget after its first, so the pairs form a chain and run in
    // this order. For the pictures only the way in and the way out are linked here; the stops
    // between them are not set.
    setTabOrder(previous_year, next_year);
    setTabOrder(next_year, days_off_button);
    setTabOrder(days_off_button, map);
    setTabOrder(map, day_view->task_list());
    setTabOrder(day_view->task_list(), task_table);
    setTabOrder(task_table, pictures->first_in_tab_order());
    setTabOrder(pictures->last_in_tab_order(), removed_table);
}

void HistoryWindow::show_document(const Document &document, const QDate &today)
{
    // After midnight the window turns to the new day, as the main window does: the year and
    // the day shown follow today where they were today's.
    const QDate old_today = figures ? figures->today() : QDate();
    // The old date is read before this, because emplace destroys the figures it came from.
    figures.emplace(document, today);
    if (old_today.isValid() && old_today != today) {
        // When 31 December 2024 turns into 1 January 2025, a map on 2024 moves to 2025, while one
        // on 2023 stays. The map is turned here so that year() already gives the new year below.
        // In the last twelve months year() is 0 and matches no year; that view is drawn anew
        // further down.
        if (year() == old_today.year())
            map->show_year(today.year(), *figures);
        if (shown_day == old_today)
            shown_day = today;
    }
    const int left_out = figures->left_out();
    if (left_out == 0)
        left_out_label->clear();
    else if (left_out == 1)
        left_out_label->setText(
            tr("1 entry of the file left out: not a day, or not a list of task names"));
    else
        left_out_label->setText(
            tr("%1 entries of the file left out: not a day, or not a list of task names")
                .arg(left_out));
    show_tables();
    // Settled before the map is drawn, which is given shown_day along with the figures.
    if (!shown_day.isValid())
        shown_day = today;
    // The same period is drawn again from the new figures. show_year also limits the year anew, in
    // case the first day of the history has moved.
    if (year() == 0)
        show_last_months();
    else
        show_year(year());
    // Needed even when the day is the same: the list keeps pointers to details of the figures it
    // last showed, and those figures have been replaced.
    show_day(shown_day);
}

void HistoryWindow::show_pictures()
{
    // The span is read from the map, so the map has to be turned to its period before this is
    // called.
    pictures->show_figures(*figures, map->first_day(), map->last_day());
}

int HistoryWindow::year() const
{
    return map->year();
}

void HistoryWindow::show_year(int year)
{
    // With a history from 2022 to 2025, a wish for 2021 shows 2022 and disables the previous
    // button, and one for 2030 shows 2025. The next button stays enabled even in the current year,
    // since the last twelve months follow it.
    const int first = figures->first_day().year();
    const int last = figures->today().year();
    const int shown = std::clamp(year, first, last);
    year_label->setText(QString::number(shown));
    previous_year->setEnabled(shown > first);
    next_year->setEnabled(true);
    map->show_year(shown, *figures, shown_day);
    show_pictures();
}

void HistoryWindow::show_last_months()
{
    year_label->setText(tr("The last 12 months"));
    previous_year->setEnabled(true);
    next_year->setEnabled(false);
    map->show_weeks_to_today(*figures, shown_day);
    show_pictures();
}

// The short way for a change to today's entry alone: the figures are updated in place and the map
// redraws one day. It holds only while the figures are for the same today; before the first
// document, or after midnight, everything is built anew.
void HistoryWindow::show_entry_change(const Document &document, const QDate &today)
{
    if (!figures || figures->today() != today) {
        show_document(document, today);
        return;
    }
    figures->update_entry(document, today);
    show_tables();
    map->show_day_again(today, *figures);
    show_pictures();
    // Another day's list does not depend on today's entry and is left as it is.
    if (shown_day == today)
        show_day(today);
}

void HistoryWindow::go_to_day(const QDate &day)
{
    if (!figures)
        return;
    // Days ahead are reached too, to the end of this year: holidays are entered ahead.
    const QDate wanted = std::clamp(day, QDate(figures->first_day().year(), 1, 1),
                                    QDate(figures->today().year(), 12, 31));
    // With today in May 2025, 1 January 2026 has been cut to 31 December 2025 by now. If the map
    // has no place for the wanted day, its whole year is opened.
    if (!map->index_of(wanted).isValid())
        show_year(wanted.year()); // from the last twelve months too, either way
    // The list is not filled here; that is left to the current_day_changed handler in build_map.
    map->set_current_day(wanted);
}

void HistoryWindow::show_day(const QDate &day)
{
    // The map may report a day before the first document has come; there is nothing to show for it
    // then.
    if (!day.isValid() || !figures)
        return;
    shown_day = day;
    day_view->show_day(*figures, day);
}

void HistoryWindow::ask_for_days_off()
{
    const QDate from = map->current_day().isValid() ? map->current_day() : figures->today();
    // The note offered is that of the first day alone, or none if that day is not off, whatever
    // the days after it hold.
    DaysOffDialog dialog(from, figures->days_off().day_off(from), this);
    if (dialog.exec() == QDialog::Accepted)
        emit days_off_wanted(dialog.from(), dialog.to(), dialog.note());
}

void HistoryWindow::ask_for_task(const QString &name)
{
    const QDate today = figures->today();
    // Counts today and the days before it: on 10 May, 7 days are 4 to 10 May. The name is captured
    // by reference, which holds because the dialog using this function ends before the method
    // returns.
    const auto done_in = [this, &name, today](int days) {
        int done = 0;
        for (int back = 0; back < days; ++back)
            done += figures->done_on(today.addDays(-back)).contains(name);
        return done;
    };
    TaskDialog dialog(name,
                      TaskSettings::of(figures->days_off(), figures->task_details(), name, today),
                      done_in, this);
    if (dialog.exec() == QDialog::Accepted)
        emit task_settings_wanted(name, dialog.settings());
}

void HistoryWindow::ask_for_note(const QDate &day, const QString &name)
{
    NoteDialog dialog(name, day, figures->day_details().note(day, name), this);
    if (dialog.exec() == QDialog::Accepted)
        emit note_wanted(day, name, dialog.note());
}

void HistoryWindow::ask_for_amount(const QDate &day, const QString &name)
{
    // The measure is asked for as of that day, not today. A task without one on that day gets no
    // dialog.
    const std::optional<TaskDetails::Measure> measure = figures->task_details().measure(name, day);
    if (!measure)
        return;
    AmountDialog dialog(name, day, *measure, figures->day_details().amount(day, name), this);
    // Cancel sends no signal, so no new figures would come to redraw the box; the list is filled
    // again at once instead.
    if (dialog.exec() == QDialog::Accepted)
        emit amount_wanted(day, name, dialog.amount());
    else
        day_view->show_day(*figures, day_view->day()); // its box as it was
}

// Reads the figures alone and not the map, so unlike show_pictures it may run before the map is
// turned.
void HistoryWindow::show_tables()
{
    const Figures::Streaks perfect = figures->perfect_days();
    perfect_days_label->setText(
        tr("Days with every task done: %1 of the last 30, %2 in all \u00b7 streak %3, best %4")
            .arg(perfect.last_30_days)
            .arg(perfect.all_days)
            .arg(perfect.current_streak)
            .arg(perfect.best_streak));
    task_table->show_figures(figures->task_figures());
    const QList<Figures::TaskFigures> removed = figures->removed_task_figures();
    removed_table->show_figures(removed);
    removed_label->setVisible(!removed.isEmpty());
    removed_table->setVisible(!removed.isEmpty());
}

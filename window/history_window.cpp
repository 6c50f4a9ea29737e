#include "window/history_window.h"

#include "window/days_off_dialog.h"
#include "window/task_figures_table.h"
#include "window/theme.h"
#include "window/weekdays_dialog.h"
#include "window/year_map.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int task_name_role = Qt::UserRole;

} // namespace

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
    set_tab_order();
    map->setFocus(); // the keys start on the days
    // Beside the main window on a screen 1280 pixels wide.
    resize(900, 620);
}

void HistoryWindow::show_merge_note(const QString &note)
{
    merge_label->setText(note);
    merge_label->setVisible(!note.isEmpty());
}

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
    connect(previous_year, &QToolButton::clicked, this, [this] { show_year(year() - 1); });
    connect(next_year, &QToolButton::clicked, this, [this] { show_year(year() + 1); });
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
    connect(map, &YearMap::day_wanted, this, &HistoryWindow::go_to_day);
    // The day's list follows the map's cursor, as a calendar's selection does.
    connect(map, &QTableWidget::currentItemChanged, this, [this](QTableWidgetItem *cell) {
        if (const QDate day = map->date_at(cell); day.isValid() && day != shown_day)
            show_day(day);
    });
    layout->addWidget(map->month_ruler());
    layout->addWidget(map);
    layout->addWidget(YearMap::make_legend());
}

void HistoryWindow::build_day_view(QHBoxLayout *layout)
{
    auto *day_column = new QVBoxLayout;
    day_label = theme::make_label(tr("Choose a day"), theme::heading, theme::font(9, QFont::Bold));
    day_label->setObjectName(QStringLiteral("day_label"));
    day_label->setWordWrap(false); // one line: the layout makes room for it
    day_list = new QListWidget;
    day_list->setObjectName(QStringLiteral("day_list"));
    day_list->setAccessibleName(tr("Tasks of the day"));
    day_list->setWordWrap(true); // long names wrap instead of being cut
    day_list->setSpacing(2);
    connect(day_list, &QListWidget::itemChanged, this, &HistoryWindow::ask_for_mark);
    day_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(day_list, &QWidget::customContextMenuRequested, this, &HistoryWindow::show_day_menu);
    day_list->installEventFilter(this); // S skips
    day_list->setMinimumWidth(180);
    day_column->addWidget(day_label);
    day_column->addWidget(day_list, 1);
    layout->addLayout(day_column, 1);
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
    removed_label =
        theme::make_label(tr("Removed tasks"), theme::heading, theme::font(9, QFont::Bold));
    tables->addWidget(removed_label);
    removed_table = new TaskFiguresTable;
    removed_table->setObjectName(QStringLiteral("removed_table"));
    removed_table->setAccessibleName(tr("Removed tasks"));
    tables->addWidget(removed_table, 1);
    layout->addLayout(tables, 3);
}

// Tab goes down the window as it reads: the years, the map, the day, the tables.
void HistoryWindow::set_tab_order()
{
    setTabOrder(previous_year, next_year);
    setTabOrder(next_year, days_off_button);
    setTabOrder(days_off_button, map);
    setTabOrder(map, day_list);
    setTabOrder(day_list, task_table);
    setTabOrder(task_table, removed_table);
}

void HistoryWindow::show_document(const Document &document, const QDate &today)
{
    // After midnight the window turns to the new day, as the main window does: the year and
    // the day shown follow today where they were today's.
    const QDate old_today = history ? history->today() : QDate();
    history.emplace(document, today);
    if (old_today.isValid() && old_today != today) {
        if (year() == old_today.year())
            map->show_year(today.year(), *history);
        if (shown_day == old_today)
            shown_day = today;
    }
    const int left_out = history->left_out();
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
    if (!shown_day.isValid())
        shown_day = today;
    show_year(year() == 0 ? today.year() : year());
    show_day(shown_day);
}

int HistoryWindow::year() const
{
    return map->year();
}

void HistoryWindow::show_year(int year)
{
    const int first = history->first_day().year();
    const int last = history->today().year();
    const int shown = std::clamp(year, first, last);
    year_label->setText(QString::number(shown));
    previous_year->setEnabled(shown > first);
    next_year->setEnabled(shown < last);
    map->show_year(shown, *history, shown_day);
}

void HistoryWindow::show_entry_change(const Document &document, const QDate &today)
{
    if (!history || history->today() != today) {
        show_document(document, today);
        return;
    }
    history->update_entry(document, today);
    show_tables();
    map->show_day_again(today, *history);
    if (shown_day == today)
        show_day(today);
}

void HistoryWindow::go_to_day(const QDate &day)
{
    if (!history)
        return;
    const QDate wanted =
        std::clamp(day, QDate(history->first_day().year(), 1, 1), history->today());
    if (wanted.year() != year())
        show_year(wanted.year());
    map->setCurrentItem(map->item_of(wanted));
}

void HistoryWindow::show_day(const QDate &day)
{
    if (!day.isValid() || !history)
        return;
    // The same day shown anew, after a mark set in it, keeps the row the keys were on.
    const int current_row = day == shown_day ? day_list->currentRow() : -1;
    shown_day = day;
    day_label->setText(YearMap::day_text(*history, day));
    day_list->setAccessibleName(tr("Tasks of %1").arg(shown_date(day)));
    {
        const QSignalBlocker quiet(day_list);
        day_list->clear();
        fill_day_list(day);
    }
    if (current_row >= 0 && day_list->count() > 0)
        day_list->setCurrentRow(std::min(current_row, day_list->count() - 1));
}

// A day's tasks with check boxes: its own list, done, skipped (half ticked) or not, then what
// was done besides. Where a day can't be changed (after today, an entry left out) the label
// says why, and nothing is listed.
void HistoryWindow::fill_day_list(const QDate &day)
{
    const History::DayKind kind = history->kind_of(day);
    if (day > history->today() || kind == History::DayKind::LeftOut)
        return;
    if (kind == History::DayKind::NotTracked) {
        // Marking one of the first day's tasks starts the record on this day.
        for (const QString &name : history->tasks_on(history->first_day()))
            add_day_item(name, name, tr("%1: not tracked").arg(name), Qt::Unchecked, true);
        return;
    }
    // Sets, not lists, to look names up in: a list of thousands of tasks is checked against
    // an entry of thousands of names.
    const QStringList done = history->done_on(day);
    const QStringList listed_that_day = history->tasks_on(day);
    const QSet<QString> done_names(done.begin(), done.end());
    const QSet<QString> listed_now(history->tasks().begin(), history->tasks().end());
    const DaysOff &days_off = history->days_off();
    for (const QString &name : listed_that_day) {
        const QString shown = listed_now.contains(name) ? name : tr("%1 (removed)").arg(name);
        if (done_names.contains(name))
            add_day_item(name, shown, tr("%1: done").arg(shown), Qt::Checked, true);
        else if (days_off.skipped(day, name))
            add_day_item(name, tr("%1 (skipped)").arg(shown), tr("%1: skipped").arg(shown),
                         Qt::PartiallyChecked, true);
        else if (!days_off.due(name, day))
            add_day_item(name, tr("%1 (not due)").arg(shown), tr("%1: not due").arg(shown),
                         Qt::Unchecked, true);
        else
            add_day_item(name, shown, tr("%1: not done").arg(shown), Qt::Unchecked, true);
    }
    const QSet<QString> listed(listed_that_day.begin(), listed_that_day.end());
    // A mark of a task that was not on the day's list can be taken off a past day; today's
    // are the main window's.
    const bool past = day < history->today();
    for (const QString &name : done) {
        if (listed.contains(name))
            continue;
        if (!listed_now.contains(name) && history->ever_listed(name))
            add_day_item(name, tr("%1 (removed)").arg(name),
                         tr("%1: done, a task since removed").arg(name), Qt::Checked, past);
        else
            add_day_item(name, tr("%1 (not on the list that day)").arg(name),
                         tr("%1: done, not on the list that day").arg(name), Qt::Checked, past);
    }
}

void HistoryWindow::add_day_item(const QString &name, const QString &text, const QString &spoken,
                                 Qt::CheckState state, bool changeable)
{
    auto *item = new QListWidgetItem(text, day_list);
    item->setData(task_name_role, name);
    item->setData(Qt::AccessibleTextRole, spoken);
    item->setCheckState(state);
    item->setFlags(changeable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                              : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

void HistoryWindow::ask_for_mark(QListWidgetItem *item)
{
    const QDate day = shown_day;
    const QString name = item->data(task_name_role).toString();
    const bool done = item->checkState() == Qt::Checked;
    // Asked for once the list is done with the click or key: the answer shows the day anew,
    // which replaces this item.
    QMetaObject::invokeMethod(
        this, [this, day, name, done] { emit mark_wanted(day, name, done); }, Qt::QueuedConnection);
}

void HistoryWindow::ask_for_skip(const QListWidgetItem *item)
{
    // A day before the first recorded one shows no skips: it is judged against no list.
    if (!item || !(item->flags() & Qt::ItemIsUserCheckable) ||
        history->kind_of(shown_day) == History::DayKind::NotTracked)
        return;
    const QDate day = shown_day;
    const QString name = item->data(task_name_role).toString();
    const bool skip = item->checkState() != Qt::PartiallyChecked;
    QMetaObject::invokeMethod(
        this, [this, day, name, skip] { emit skip_wanted(day, name, skip); }, Qt::QueuedConnection);
}

bool HistoryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == day_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_S && !(key->modifiers() & ~Qt::KeypadModifier)) {
            ask_for_skip(day_list->currentItem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryWindow::show_day_menu(const QPoint &position)
{
    const QListWidgetItem *item = day_list->itemAt(position);
    if (!item || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    const QString name = item->data(task_name_role).toString();
    QMenu menu(this);
    QAction *skip =
        menu.addAction(item->checkState() == Qt::PartiallyChecked ? tr("Don't Skip") : tr("Skip"),
                       this, [this, item] { ask_for_skip(item); });
    skip->setShortcut(QKeySequence(Qt::Key_S));
    if (history->tasks().contains(name))
        menu.addAction(tr("Weekdays\u2026"), this, [this, name] { ask_for_weekdays(name); });
    menu.exec(day_list->viewport()->mapToGlobal(position));
}

void HistoryWindow::ask_for_days_off()
{
    const QDate from = map->date_at(map->currentItem()).isValid() ? map->date_at(map->currentItem())
                                                                  : history->today();
    DaysOffDialog dialog(from, history->days_off().day_off(from), this);
    if (dialog.exec() == QDialog::Accepted)
        emit days_off_wanted(dialog.from(), dialog.to(), dialog.note());
}

void HistoryWindow::ask_for_weekdays(const QString &name)
{
    WeekdaysDialog dialog(name, history->days_off().weekdays(name, history->today()), this);
    if (dialog.exec() == QDialog::Accepted)
        emit weekdays_wanted(name, dialog.weekdays());
}

void HistoryWindow::show_tables()
{
    const History::Streaks perfect = history->perfect_days();
    perfect_days_label->setText(
        tr("Days with every task done: %1 of the last 30, %2 in all \u00b7 streak %3, best %4")
            .arg(perfect.last_30_days)
            .arg(perfect.all_days)
            .arg(perfect.current_streak)
            .arg(perfect.best_streak));
    task_table->show_figures(history->task_figures());
    const QList<History::TaskFigures> removed = history->removed_task_figures();
    removed_table->show_figures(removed);
    removed_label->setVisible(!removed.isEmpty());
    removed_table->setVisible(!removed.isEmpty());
}

#include "window/history_window.h"

#include "window/task_figures_table.h"
#include "window/theme.h"
#include "window/year_map.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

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
    theme::set_colour(this, QPalette::Highlight, theme::selected_row);
    setAutoFillBackground(true);
    setFont(theme::font(9));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    build_year_row(layout);
    auto *map_row = new QHBoxLayout;
    build_map(map_row);
    layout->addLayout(map_row);
    build_tables(layout);
    resize(780, 560);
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
    row->addStretch();
    left_out_label = theme::make_label(QString(), theme::date, theme::font(8));
    left_out_label->setObjectName(QStringLiteral("left_out_label"));
    row->addWidget(left_out_label);
    layout->addLayout(row);
}

void HistoryWindow::build_map(QHBoxLayout *layout)
{
    auto *map_column = new QVBoxLayout;
    map = new YearMap(this);
    connect(map, &YearMap::day_chosen, this, &HistoryWindow::show_day);
    map_column->addWidget(map->month_ruler());
    map_column->addWidget(map);
    map_column->addWidget(YearMap::make_legend());
    map_column->addStretch();
    layout->addLayout(map_column);

    auto *day_column = new QVBoxLayout;
    day_label = theme::make_label(tr("Choose a day"), theme::heading, theme::font(9, QFont::Bold));
    day_label->setObjectName(QStringLiteral("day_label"));
    day_list = new QListWidget;
    day_list->setObjectName(QStringLiteral("day_list"));
    day_list->setMinimumWidth(220);
    day_list->setFixedHeight(map->month_ruler()->height() + map->height() + map->rowHeight(0));
    day_column->addWidget(day_label);
    day_column->addWidget(day_list);
    layout->addLayout(day_column);
}

void HistoryWindow::build_tables(QVBoxLayout *layout)
{
    task_table = new TaskFiguresTable;
    task_table->setObjectName(QStringLiteral("task_table"));
    task_table->setAccessibleName(tr("Tasks"));
    layout->addWidget(task_table, 2);
    removed_label =
        theme::make_label(tr("Removed tasks"), theme::heading, theme::font(9, QFont::Bold));
    layout->addWidget(removed_label);
    removed_table = new TaskFiguresTable;
    removed_table->setObjectName(QStringLiteral("removed_table"));
    removed_table->setAccessibleName(tr("Removed tasks"));
    layout->addWidget(removed_table, 1);
}

void HistoryWindow::show_document(const Document &document, const QDate &today)
{
    history.emplace(document, today);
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
    show_year(year() == 0 ? today.year() : year());
    if (shown_day.isValid())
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
    map->show_year(shown, *history);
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

void HistoryWindow::show_day(const QDate &day)
{
    if (!day.isValid() || !history)
        return;
    shown_day = day;
    day_label->setText(YearMap::day_text(*history, day));
    day_list->clear();
    // Sets, not lists, to look names up in: a list of thousands of tasks is checked against
    // an entry of thousands of names.
    const QStringList done = history->done_on(day);
    const QSet<QString> done_names(done.begin(), done.end());
    const QSet<QString> listed(history->tasks().begin(), history->tasks().end());
    for (const QString &name : done) {
        day_list->addItem(listed.contains(name) ? QStringLiteral("\u2714  ") + name
                                                : tr("\u2714  %1 (removed)").arg(name));
    }
    for (const QString &name : history->tasks()) {
        if (!done_names.contains(name))
            day_list->addItem(QStringLiteral("\u2718  ") + name);
    }
}

void HistoryWindow::show_tables()
{
    task_table->show_figures(history->task_figures());
    const QList<History::TaskFigures> removed = history->removed_task_figures();
    removed_table->show_figures(removed);
    removed_label->setVisible(!removed.isEmpty());
    removed_table->setVisible(!removed.isEmpty());
}

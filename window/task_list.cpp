#include "window/task_list.h"

#include "window/list_viewport.h"
#include "window/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>

#include <utility>

TaskList::TaskList(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("list_frame"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    theme::set_colour(this, QPalette::WindowText, theme::list_border);
    theme::set_colour(this, QPalette::Window, theme::list);
    setAutoFillBackground(true);

    auto *scroll_bar = new QScrollBar(Qt::Vertical);
    scroll_bar->setObjectName(QStringLiteral("scroll_bar"));
    scroll_bar->setFocusPolicy(Qt::NoFocus);
    scroll_bar->setPalette(QApplication::palette(scroll_bar));
    list_view = new ListViewport(scroll_bar, this);
    list_view->setObjectName(QStringLiteral("list_view"));
    list_view->setMinimumSize(300, 220);
    list_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(list_view);
    layout->addWidget(scroll_bar);

    list_rows = list_view->contents();
    list_rows->setObjectName(QStringLiteral("list_rows"));
    list_rows->setFont(theme::font(9));
    theme::set_colour(list_rows, QPalette::Window, theme::list);
    theme::set_colour(list_rows, QPalette::WindowText, theme::name);
    theme::set_colour(list_rows, QPalette::Text, theme::name);
    theme::set_colour(list_rows, QPalette::Base, theme::indicator);
    row_metrics = TaskRow::metrics_for(list_rows);
    place_rows(0);
}

// Rows are kept from one showing to the next and given the task now at their place: an Add
// makes, places and shows one row. Rows are only deleted here, never while handling an event
// of their own.
void TaskList::show_tasks(const QStringList &tasks, const QSet<QString> &marks)
{
    const double shown_fraction = list_view->top_fraction();
    while (rows.size() > tasks.size()) {
        noted.remove(rows.last());
        delete rows.takeLast();
    }
    qsizetype first_moved = rows.size();
    row_of.clear();
    row_of.reserve(tasks.size());
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const QString &name = tasks[i];
        const bool is_done = marks.contains(name);
        const bool is_selected = selected_task == name;
        if (i < rows.size()) {
            rows[i]->show_task(name, is_done, is_selected);
            if (first_moved > i && rows[i]->height() != rows[i]->sizeHint().height())
                first_moved = i; // a name in another script may need another height
        } else {
            auto *row = new TaskRow(name, is_done, is_selected, row_metrics, list_rows);
            connect(row, &TaskRow::select_requested, this, &TaskList::select);
            connect(row, &TaskRow::flip_requested, this, &TaskList::flip_requested);
            row->show();
            rows.append(row);
        }
        row_of.insert(name, rows[i]);
    }
    place_rows(first_moved);
    defer(10, [this, shown_fraction] { list_view->move_to_fraction(shown_fraction); });
}

// The rows stand one below the other from `from` on, each as high as it asks, and the
// container fits them. Placed here, not by a layout: a layout walks every row of a long list
// for each row added. Every row is as wide as its box, and the margins are the same on both
// sides, so right to left needs nothing.
void TaskList::place_rows(qsizetype from)
{
    constexpr QMargins margins{2, 1, 2, 1};
    constexpr int spacing = 2;
    int top = from == 0 ? margins.top() : rows[from - 1]->geometry().bottom() + 1 + spacing;
    for (qsizetype i = from; i < rows.size(); ++i) {
        const QSize size = rows[i]->sizeHint();
        rows[i]->setGeometry(margins.left(), top, size.width(), size.height());
        top += size.height() + spacing;
    }
    const int bottom = rows.isEmpty() ? margins.top() : rows.last()->geometry().bottom() + 1;
    const int width = rows.isEmpty() ? 0 : rows.first()->width();
    list_rows->setFixedSize(
        QSize(width, bottom).grownBy({margins.left(), 0, margins.right(), margins.bottom()}));
}

void TaskList::show_marks(const QSet<QString> &marks)
{
    for (TaskRow *row : std::as_const(rows))
        row->set_done(marks.contains(row->name()));
}

void TaskList::show_days_off(const DueRule &rule, const QDate &today, const QSet<QString> &marks,
                             const QHash<QString, QString> &details)
{
    QHash<QString, QString> notes;
    if (rule.day_off(today)) {
        for (const TaskRow *row : std::as_const(rows))
            notes.insert(row->name(), tr("day off today"));
    } else {
        rule.for_each_maybe_not_due(today, [&](DueRule::Task task) {
            const QString name = QString::fromStdString(rule.name(task));
            if (marks.contains(name))
                return;
            switch (rule.why_not_due(task, today)) {
            case DueRule::Reason::Skipped:
                notes.insert(name, tr("skipped today"));
                break;
            case DueRule::Reason::NotAWeekday:
                notes.insert(name, tr("not due today"));
                break;
            case DueRule::Reason::GoalMet:
                notes.insert(name, tr("goal met"));
                break;
            case DueRule::Reason::Due:
            case DueRule::Reason::DayOff:
                break;
            }
        });
    }
    for (auto detail = details.begin(); detail != details.end(); ++detail) {
        const QString note = notes.value(detail.key());
        notes.insert(detail.key(), note.isEmpty() ? detail.value() : detail.value() + u'\n' + note);
    }
    for (TaskRow *row : std::exchange(noted, {}))
        row->set_note(notes.value(row->name()));
    for (auto note = notes.begin(); note != notes.end(); ++note) {
        if (TaskRow *row = row_of.value(note.key())) {
            row->set_note(note.value());
            noted.insert(row);
        }
    }
}

void TaskList::select(const QString &name)
{
    const std::optional<QString> previous = selected_task;
    selected_task = name;
    if (previous && !previous->isEmpty()) {
        if (TaskRow *row = row_of.value(*previous))
            row->set_selected(false);
    }
    if (TaskRow *row = row_of.value(name))
        row->set_selected(true);
    emit selection_changed(name);
    defer(5, [this, name] { scroll_to(name); });
}

void TaskList::clear_selection()
{
    if (selected_task) {
        if (TaskRow *row = row_of.value(*selected_task))
            row->set_selected(false);
    }
    selected_task.reset();
}

void TaskList::scroll_to(const QString &name)
{
    if (const TaskRow *row = row_of.value(name))
        list_view->ensure_visible(row);
}

void TaskList::defer(int msec, const std::function<void()> &work)
{
    // A timer of its own for each piece, never cancelled, so that several can be pending; it
    // is a child of the list until it has run, which is how tests know it has.
    auto *timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("deferred"));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [timer, work] {
        work();
        timer->deleteLater();
    });
    timer->start(msec);
}

/*
 * Lists one day's tasks with their marks and turns clicks, keys and menu choices into requests.
 * Showing a day rebuilds the list from the figures, and each row carries the bare task name for
 * later lookups. The view writes no record itself: a request leaves as a signal with the day and
 * the name, and the answer comes back as another call that shows the day. A day must be shown
 * before rows exist to act on, and the note and task details read then are used again by later
 * clicks.
 */
#include "window/day_view.h"

#include "store/document/day_details.h"
#include "store/figures.h"
#include "store/year_model.h"
#include "window/amount_dialog.h"
#include "window/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The row's text may carry additions such as "(removed)", an amount or a note, so requests take
// the name from here and not from the text.
constexpr int task_name_role = Qt::UserRole;
constexpr int listed_now_role = Qt::UserRole + 1;
// How much of a note a row shows: its first line, cut to this; a screen reader hears it whole.
constexpr int shown_note_length = 80;

} // namespace

// The label and the list are made without a parent; adding them to the layout makes this widget
// their owner.
DayView::DayView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    day_label = theme::make_label(tr("Choose a day"), theme::heading, theme::font(9, QFont::Bold));
    day_label->setObjectName(QStringLiteral("day_label"));
    day_label->setWordWrap(false); // one line: the layout makes room for it
    day_list = new QListWidget;
    day_list->setObjectName(QStringLiteral("day_list"));
    day_list->setAccessibleName(tr("Tasks of the day"));
    day_list->setWordWrap(true); // long names wrap instead of being cut
    day_list->setSpacing(2);
    // This fires for every change to an item, made by the user or by code, so code that fills the
    // list has to block the list's signals.
    connect(day_list, &QListWidget::itemChanged, this, &DayView::ask_for_mark);
    day_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(day_list, &QWidget::customContextMenuRequested, this, &DayView::show_menu);
    day_list->installEventFilter(this); // S skips
    day_list->setMinimumWidth(180);
    layout->addWidget(day_label);
    layout->addWidget(day_list, 1);
}

QWidget *DayView::task_list() const
{
    return day_list;
}

void DayView::show_day(const Figures &figures, const QDate &day)
{
    // Showing the same day again, as after a mark, keeps the keyboard user's place; another day
    // starts with no row kept.
    const int current_row = day == shown_day ? day_list->currentRow() : -1;
    shown_day = day;
    // Only pointers are kept, so what they point to must live until the next day is shown: a later
    // click still reads the settings.
    details = &figures.day_details();
    settings = &figures.task_details();
    day_label->setText(day_text(figures, day, NoteLength::Shown));
    day_label->setAccessibleName(day_text(figures, day)); // a note cut short is heard whole
    day_list->setAccessibleName(tr("Tasks of %1").arg(shown_date(day)));
    {
        // Without this, setting each new item's data and check state would reach ask_for_mark and
        // be taken for the user's clicks.
        const QSignalBlocker quiet(day_list);
        day_list->clear();
        fill(figures, day);
    }
    if (current_row >= 0 && day_list->count() > 0)
        day_list->setCurrentRow(std::min(current_row, day_list->count() - 1));
}

// Its own list first, then what was done besides. Where a day can't be changed (after today,
// an entry left out) the heading says why, and nothing is listed.
void DayView::fill(const Figures &figures, const QDate &day)
{
    const Figures::DayKind kind = figures.kind_of(day);
    skippable = kind != Figures::DayKind::NotTracked;
    // Cleared before the early return, so a day with nothing listed leaves no names from the day
    // shown before.
    on_the_days_list.clear();
    if (day > figures.today() || kind == Figures::DayKind::LeftOut)
        return;
    // Sets, not lists, to look names up in: a list of thousands of tasks is checked against
    // an entry of thousands of names.
    const QSet<QString> listed_now(figures.tasks().begin(), figures.tasks().end());
    if (kind == Figures::DayKind::NotTracked) {
        // Marking one of the first day's tasks starts the record on this day.
        for (const QString &name : figures.tasks_on(figures.first_day())) {
            // Names in this set may take a note, and an amount if the task is measured; marks
            // outside the day's list, added further down, may not.
            on_the_days_list.insert(name);
            const bool now = listed_now.contains(name);
            const QString shown = now ? name : tr("%1 (removed)").arg(name);
            add_item(name, shown, tr("%1: not tracked").arg(shown), Qt::Unchecked, true, now);
        }
        return;
    }
    const QStringList done = figures.done_on(day);
    const QStringList listed_that_day = figures.tasks_on(day);
    const QSet<QString> done_names(done.begin(), done.end());
    const DueRule &rule = figures.due_rule();
    for (const QString &name : listed_that_day) {
        on_the_days_list.insert(name);
        const bool now = listed_now.contains(name);
        const QString shown = now ? name : tr("%1 (removed)").arg(name);
        const DueRule::Reason not_due = rule.why_not_due(name, day);
        // The order decides what a row says: a done task shows as done even if it was also skipped
        // or not due.
        if (done_names.contains(name))
            add_item(name, shown, tr("%1: done").arg(shown), Qt::Checked, true, now);
        else if (not_due == DueRule::Reason::Skipped)
            add_item(name, tr("%1 (skipped)").arg(shown), tr("%1: skipped").arg(shown),
                     Qt::PartiallyChecked, true, now);
        else if (not_due == DueRule::Reason::GoalMet)
            add_item(name, tr("%1 (goal met)").arg(shown), tr("%1: goal met").arg(shown),
                     Qt::Unchecked, true, now);
        else if (not_due != DueRule::Reason::Due)
            add_item(name, tr("%1 (not due)").arg(shown), tr("%1: not due").arg(shown),
                     Qt::Unchecked, true, now);
        else
            add_item(name, shown, tr("%1: not done").arg(shown), Qt::Unchecked, true, now);
    }
    const QSet<QString> listed(listed_that_day.begin(), listed_that_day.end());
    // A mark of a task that was not on the day's list can be taken off a past day; today's
    // are the main window's.
    const bool past = day < figures.today();
    for (const QString &name : done) {
        if (listed.contains(name))
            continue;
        const bool now = listed_now.contains(name);
        // "Removed" needs a name that was once listed and no longer is. A task added to the list
        // after this day, or a name that was never listed, gets the other wording.
        if (!now && figures.ever_listed(name))
            add_item(name, tr("%1 (removed)").arg(name),
                     tr("%1: done, a task since removed").arg(name), Qt::Checked, past, now);
        else
            add_item(name, tr("%1 (not on the list that day)").arg(name),
                     tr("%1: done, not on the list that day").arg(name), Qt::Checked, past, now);
    }
}

// Builds one row with two texts: what is seen, with the note shortened on a second line, and what
// a screen reader says, with the whole note. The row goes to the end of the list, so the order of
// calls is the order shown.
void DayView::add_item(const QString &name, const QString &text, const QString &spoken,
                       Qt::CheckState state, bool changeable, bool listed_now)
{
    const QString note = details->note(shown_day, name);
    QString shown = text, heard = spoken;
    if (const std::optional<TaskDetails::Measure> measure = settings->measure(name, shown_day)) {
        const QString amount = amount_text(details->amount(shown_day, name), *measure);
        shown = tr("%1 \u00b7 %2").arg(shown, amount);
        heard = tr("%1; %2").arg(heard, amount);
    }
    auto *item = new QListWidgetItem(
        note.isEmpty() ? shown : shown + u'\n' + first_line(note, shown_note_length), day_list);
    item->setData(task_name_role, name);
    item->setData(listed_now_role, listed_now);
    item->setData(Qt::AccessibleTextRole,
                  note.isEmpty() ? heard : tr("%1; note: %2").arg(heard, note));
    item->setCheckState(state);
    // A row that can't be changed still shows its check mark and can be selected. The missing
    // checkable flag is also what keeps ask_for_skip and show_menu from acting on it.
    item->setFlags(changeable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                              : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

// The item's box has already changed when this runs, so its state is the mark being asked for. A
// measured task on the day's list asks for an amount instead, whichever way the box went.
void DayView::ask_for_mark(QListWidgetItem *item)
{
    const QDate day = shown_day;
    const QString name = item->data(task_name_role).toString();
    if (on_the_days_list.contains(name) && settings->measure(name, day)) {
        QMetaObject::invokeMethod(
            this, [this, day, name] { emit amount_wanted(day, name); }, Qt::QueuedConnection);
        return;
    }
    const bool done = item->checkState() == Qt::Checked;
    // Asked for once the list is done with the click or key: the answer shows the day anew,
    // which replaces this item.
    QMetaObject::invokeMethod(
        this, [this, day, name, done] { emit mark_wanted(day, name, done); }, Qt::QueuedConnection);
}

void DayView::ask_for_skip(const QListWidgetItem *item)
{
    // The item is null when the list has no current row, as when S is pressed in an empty list.
    if (!item || !(item->flags() & Qt::ItemIsUserCheckable) || !skippable)
        return;
    const QDate day = shown_day;
    const QString name = item->data(task_name_role).toString();
    // The same command sets and takes back a skip: a half-checked row asks for false, any other
    // for true.
    const bool skip = item->checkState() != Qt::PartiallyChecked;
    QMetaObject::invokeMethod(
        this, [this, day, name, skip] { emit skip_wanted(day, name, skip); }, Qt::QueuedConnection);
}

// Unlike a skip, a note can also be asked for on a day that isn't tracked yet, since that day's
// rows are on its list too.
void DayView::ask_for_note(const QListWidgetItem *item)
{
    if (!item || !on_the_days_list.contains(item->data(task_name_role).toString()))
        return;
    const QDate day = shown_day;
    const QString name = item->data(task_name_role).toString();
    QMetaObject::invokeMethod(
        this, [this, day, name] { emit note_wanted(day, name); }, Qt::QueuedConnection);
}

// S and N are taken before the list sees them, even when nothing can be done, because the list
// would otherwise use letters to jump to a matching row. With Ctrl, Shift or Alt held they pass
// through; the keypad flag is ignored.
bool DayView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == day_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
        if (key->key() == Qt::Key_S && plain) {
            ask_for_skip(day_list->currentItem());
            return true;
        }
        if (key->key() == Qt::Key_N && plain) {
            ask_for_note(day_list->currentItem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DayView::show_menu(const QPoint &position)
{
    const QListWidgetItem *item = day_list->itemAt(position);
    if (!item || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    const QString name = item->data(task_name_role).toString();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("day_menu"));
    menu.setPalette(theme::menu_palette());
    QAction *skip =
        menu.addAction(item->checkState() == Qt::PartiallyChecked ? tr("Don't Skip") : tr("Skip"),
                       this, [this, item] { ask_for_skip(item); });
    // The menu lives only while it is open, so this mainly shows the key beside the entry; with
    // the menu closed, eventFilter handles it.
    skip->setShortcut(QKeySequence(Qt::Key_S));
    if (on_the_days_list.contains(name)) {
        QAction *note =
            menu.addAction(tr("Note\u2026"), this, [this, item] { ask_for_note(item); });
        note->setShortcut(QKeySequence(Qt::Key_N));
    }
    // Offered by today's list, not the shown day's: a task since removed has no such entry.
    if (item->data(listed_now_role).toBool())
        menu.addAction(tr("Task\u2026"), this, [this, name] { emit task_wanted(name); });
    // The position arrives in the viewport's coordinates, so it is mapped from there and not from
    // the list's frame. The call returns once the menu closes, which keeps the local menu alive
    // for its actions.
    menu.exec(day_list->viewport()->mapToGlobal(position));
}

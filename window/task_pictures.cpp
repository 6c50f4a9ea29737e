/*
 * Shows the tallies of one task, or of all together, as a picture and as a table of the same
 * figures. show_figures() takes in the data: it narrows the range of days to those the figures
 * cover, refills the task box and calls show_tallies(). That counts anew for the chosen task and
 * passes the result to the chart, the summary and, through show_table(), the table; a change of
 * task or kind runs it again. Only a pointer to the figures is kept, so they must live until
 * others are shown.
 */
#include "window/task_pictures.h"

#include "window/amount_dialog.h"
#include "window/tally_chart.h"
#include "window/theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The division drops the fraction: 2 of 3 gives 66, and 299 of 300 gives 99, not 100. With nothing
// due there is no percentage and no division by zero. The leading space belongs to the result, so
// an empty one leaves no gap in the summary.
QString percent_of(int done, int due)
{
    return due == 0 ? QString() : QStringLiteral(" (%1%)").arg(100 * done / due);
}

// "March 2024".
QString month_name(const QDate &month)
{
    return QStringLiteral("%1 %2")
        .arg(QLocale().standaloneMonthName(month.month()))
        .arg(month.year());
}

} // namespace

TaskPictures::TaskPictures(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *row = new QHBoxLayout;
    task_box = new QComboBox;
    task_box->setObjectName(QStringLiteral("pictured_task"));
    task_box->setAccessibleName(tr("Task pictured"));
    // As wide as a short name: a long one would widen the whole window.
    task_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    task_box->setMinimumContentsLength(16);
    // Its list is a window of its own, as a menu is.
    task_box->view()->setPalette(theme::menu_palette());
    kinds = new QTabBar;
    kinds->setObjectName(QStringLiteral("picture_kinds"));
    kinds->setAccessibleName(tr("Picture"));
    // The tabs stand in the order of Kind, as kind() casts the tab's index to it.
    for (const QString &name : {tr("Weeks"), tr("Months"), tr("Weekdays"), tr("Amounts")})
        kinds->addTab(name);
    kinds->setDrawBase(false);
    kinds->setExpanding(false);
    table_button = new QToolButton;
    table_button->setObjectName(QStringLiteral("picture_as_table"));
    table_button->setText(tr("Show as Table"));
    table_button->setCheckable(true);
    row->addWidget(task_box);
    row->addWidget(kinds);
    row->addStretch();
    row->addWidget(table_button);
    layout->addLayout(row);
    summary = theme::make_label(QString(), theme::name, theme::font(9));
    summary->setObjectName(QStringLiteral("picture_summary"));
    layout->addWidget(summary);
    pages = new QStackedWidget;
    chart = new TallyChart;
    chart->setObjectName(QStringLiteral("picture"));
    table = new QTableWidget(0, 3);
    table->setObjectName(QStringLiteral("picture_table"));
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This has to follow the line for all columns, which would undo it, and needs the columns to
    // exist already.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    pages->addWidget(chart);
    pages->addWidget(table);
    layout->addWidget(pages, 1);

    connect(task_box, &QComboBox::currentIndexChanged, this, [this] { show_tallies(); });
    connect(kinds, &QTabBar::currentChanged, this, [this] { show_tallies(); });
    connect(table_button, &QToolButton::toggled, this, [this](bool as_table) {
        // show_tallies() fills both pages each time, so switching only turns the page and counts
        // nothing.
        pages->setCurrentWidget(as_table ? static_cast<QWidget *>(table) : chart);
        table_button->setText(as_table ? tr("Show as Picture") : tr("Show as Table"));
    });
}

void TaskPictures::show_figures(const Figures &shown, const QDate &from, const QDate &to)
{
    figures = &shown;
    first = std::max(from, shown.first_day());
    last = std::min(to, shown.today());
    // The box comes first, as show_tallies() asks it for the task. It is filled with its signals
    // blocked, so the tallies are counted once.
    fill_task_box();
    show_tallies();
}

// Filled again only when the tasks changed: a flip leaves them, and a list may hold thousands.
void TaskPictures::fill_task_box()
{
    const QStringList removed = figures->removed_tasks();
    // The count matters at the first call: without any tasks both lists equal the empty ones kept
    // here, and the box would never get its "All tasks".
    if (task_box->count() > 0 && figures->tasks() == listed && removed == listed_removed)
        return;
    listed = figures->tasks();
    listed_removed = removed;
    // Read before clear(), which loses the current item.
    const QString chosen = task();
    const QSignalBlocker quiet(task_box);
    task_box->clear();
    // The name goes in as the item's data, since the text shown may be translated or end in
    // "(removed)".
    task_box->addItem(tr("All tasks"), QString());
    for (const QString &name : listed)
        task_box->addItem(name, name);
    for (const QString &name : listed_removed)
        task_box->addItem(tr("%1 (removed)").arg(name), name);
    // A task no longer listed is not found, which gives -1; the larger of that and 0 falls back to
    // "All tasks".
    task_box->setCurrentIndex(std::max(0, task_box->findData(chosen)));
}

// The box's signal brings the new tallies. Choosing the task already shown sends none, and an
// unknown name chooses "All tasks".
void TaskPictures::choose_task(const QString &name)
{
    task_box->setCurrentIndex(std::max(0, task_box->findData(name)));
}

QString TaskPictures::task() const
{
    return task_box->currentData().toString();
}

TaskPictures::Kind TaskPictures::kind() const
{
    return Kind(kinds->currentIndex());
}

void TaskPictures::show_tallies()
{
    if (!figures)
        return;
    tallies.emplace(*figures, task(), first, last);
    const bool measured = !tallies->amounts().empty();
    kinds->setTabEnabled(int(Kind::Amounts), measured);
    if (kind() == Kind::Amounts && !measured) {
        // Blocked because the signal would start this method again from within, while this call
        // goes on to show the weeks anyway.
        const QSignalBlocker quiet(kinds);
        kinds->setCurrentIndex(int(Kind::Weeks));
    }
    const QLocale locale;
    std::vector<TallyChart::Bar> bars;
    switch (kind()) {
    case Kind::Weeks:
        for (const TaskTallies::Tally &week : tallies->weeks()) {
            // A week is labelled by the month that begins in it.
            QString label;
            // The week from 2024-02-26 reaches 1 March at day 4 and is labelled with March's short
            // name; the week from 2024-03-04 holds no first of a month and stays without a label.
            for (int day = 0; day < 7; ++day) {
                if (const QDate date = week.from.addDays(day); date.day() == 1)
                    label = locale.monthName(date.month(), QLocale::ShortFormat);
            }
            bars.push_back(
                {label, tr("Week of %1").arg(shown_date(week.from)), week.done, week.due});
        }
        break;
    case Kind::Months:
        for (const TaskTallies::Tally &month : tallies->months())
            bars.push_back({locale.monthName(month.from.month(), QLocale::ShortFormat),
                            month_name(month.from), month.done, month.due});
        break;
    case Kind::Weekdays:
        for (int day = 1; day <= 7; ++day) {
            // Day names count from 1, the tallies from 0: Sunday, day 7, is at index 6.
            const TaskTallies::Tally &weekday = tallies->weekdays()[size_t(day - 1)];
            bars.push_back({locale.dayName(day, QLocale::ShortFormat), locale.dayName(day),
                            weekday.done, weekday.due});
        }
        break;
    case Kind::Amounts:
        break;
    }
    // Summed over the weeks whichever bars are shown, so the summary keeps its totals as the user
    // goes from weeks to months or weekdays.
    int done = 0, due = 0;
    for (const TaskTallies::Tally &week : tallies->weeks()) {
        done += week.done;
        due += week.due;
    }
    const QString whose = task().isEmpty() ? tr("All tasks") : task();
    const QString span = tr("%1 to %2").arg(shown_date(first), shown_date(last));
    if (kind() == Kind::Amounts) {
        chart->show_amounts(tallies->amounts(), tallies->unit());
        const int days = int(tallies->amounts().size());
        summary->setText(
            (days == 1 ? tr("%1, %2: %3 day with an amount") : tr("%1, %2: %3 days with an amount"))
                .arg(whose, span)
                .arg(days));
    } else {
        chart->show_bars(std::move(bars));
        summary->setText(tr("%1, %2: %3 done of %4 due%5")
                             .arg(whose, span)
                             .arg(done)
                             .arg(due)
                             .arg(percent_of(done, due)));
    }
    // A painted picture has no text for a screen reader, so it is given the summary's.
    chart->setAccessibleName(summary->text());
    // Filled even while the picture is in front: the button does not fill it, and shown_rows()
    // reads from it.
    show_table();
}

// Counts are numbers in the table, which shows them in the user's way of writing numbers.
void TaskPictures::show_table()
{
    QList<QVariantList> rows;
    QStringList headings;
    const auto bar_rows = [&](const QString &heading, const auto &tallies_shown,
                              const auto &name_of) {
        headings = {heading, tr("Done"), tr("Due")};
        for (const TaskTallies::Tally &tally : tallies_shown)
            rows.append({name_of(tally), tally.done, tally.due});
    };
    switch (kind()) {
    case Kind::Weeks:
        bar_rows(tr("Week of"), tallies->weeks(),
                 [](const TaskTallies::Tally &week) { return shown_date(week.from); });
        break;
    case Kind::Months:
        bar_rows(tr("Month"), tallies->months(),
                 [](const TaskTallies::Tally &month) { return month_name(month.from); });
        break;
    case Kind::Weekdays: {
        // The weekday's name comes from counting the calls, so bar_rows must ask for it exactly
        // once a tally and in order, Monday first.
        int day = 0;
        bar_rows(tr("Weekday"), tallies->weekdays(),
                 [&day](const TaskTallies::Tally &) { return QLocale().dayName(++day); });
        break;
    }
    case Kind::Amounts:
        // Amounts are put in with their unit, unlike the counts; a day without a target gets an
        // empty cell.
        headings = {tr("Day"), tr("Amount"), tr("Target")};
        for (const TaskTallies::Amount &amount : tallies->amounts())
            rows.append(
                {shown_date(amount.day), amount_in_unit(amount.amount, tallies->unit()),
                 amount.target ? amount_in_unit(*amount.target, tallies->unit()) : QString()});
        break;
    }
    table->setHorizontalHeaderLabels(headings);
    table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < 3; ++column) {
            QTableWidgetItem *cell = table->item(row, column);
            // Rows left from the last showing keep their cells and alignment; only rows that
            // setRowCount() has just added have none.
            if (!cell) {
                cell = new QTableWidgetItem;
                if (column > 0)
                    cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table->setItem(row, column, cell);
            }
            cell->setData(Qt::DisplayRole, rows[row][column]);
        }
    }
}

// Relies on show_table() having put an item in each cell. A count comes out in plain digits, 1234
// as "1234", even where the table displays it with a separator.
QList<QStringList> TaskPictures::shown_rows() const
{
    QList<QStringList> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells.append(table->item(row, column)->text());
        rows.append(cells);
    }
    return rows;
}

QWidget *TaskPictures::first_in_tab_order() const
{
    return task_box;
}

// The table holds even while the picture hides it: a hidden widget keeps its place in the tab
// order and is passed over.
QWidget *TaskPictures::last_in_tab_order() const
{
    return table;
}

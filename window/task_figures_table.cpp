#include "window/task_figures_table.h"

#include <QHeaderView>
#include <QLocale>
#include <QSignalBlocker>

namespace {

constexpr int columns = 7;

} // namespace

TaskFiguresTable::TaskFiguresTable(QWidget *parent)
    : QTableWidget(0, columns, parent)
{
    setHorizontalHeaderLabels({tr("Task"), tr("Current streak"), tr("Best streak"),
                               tr("Last 30 days"), tr("All days"), tr("First done"),
                               tr("Daily average")});
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Every column as wide as its contents, the names' too: a narrow window scrolls the table
    // rather than cut the names to nothing.
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder); // list order at first
    setTabKeyNavigation(false); // Tab leaves the table for the rest of the window
    // For a count the largest is what a user looks for first.
    for (int column = 1; column <= 4; ++column)
        horizontalHeaderItem(column)->setData(Qt::InitialSortOrderRole, Qt::DescendingOrder);
}

void TaskFiguresTable::focusInEvent(QFocusEvent *event)
{
    QTableWidget::focusInEvent(event);
    if (rowCount() == 0)
        return;
    if (!currentIndex().isValid())
        setCurrentCell(0, 0);
    scrollTo(currentIndex());
}

void TaskFiguresTable::show_figures(const QList<Figures::TaskFigures> &figures)
{
    setSortingEnabled(false);
    setRowCount(static_cast<int>(figures.size()));
    {
        // Filled quietly and measured once: a signal per cell would size the columns to
        // their contents again for every one of them.
        const QSignalBlocker quiet(model());
        for (int row = 0; row < figures.size(); ++row) {
            const Figures::TaskFigures &task = figures[row];
            const QString average =
                task.average_amount
                    ? tr("%1 %2")
                          .arg(QLocale().toString(*task.average_amount, 'f', 1), task.unit)
                          .trimmed()
                    : QString();
            const QVariant values[columns] = {
                task.name,        task.current_streak,
                task.best_streak, task.last_30_days,
                task.all_days,    task.first_day.toString(Qt::ISODate),
                average};
            for (int column = 0; column < columns; ++column) {
                QTableWidgetItem *cell = item(row, column);
                if (!cell) {
                    cell = new QTableWidgetItem;
                    if (column >= 1 && column <= 4)
                        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    setItem(row, column, cell);
                }
                cell->setData(Qt::DisplayRole, values[column]);
            }
        }
    }
    horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    viewport()->update();
    setSortingEnabled(true); // by the column the user chose, if any
}

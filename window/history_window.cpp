#include "window/history_window.h"

#include "window/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int cell = 13;
constexpr int weeks = 54; // the most columns a year can touch
constexpr int date_role = Qt::UserRole;
constexpr int today_role = Qt::UserRole + 1;

// The empty colour, then four steps of green for up to a quarter, half, three quarters and
// all of the day's tasks done.
const std::array<QColor, 5> level_colours{theme::list, QColor(0x1f, 0x4d, 0x2b),
                                          QColor(0x2b, 0x7a, 0x3e), QColor(0x3a, 0xa3, 0x52),
                                          theme::progress_fill};

int level(int done, int total)
{
    if (done <= 0 || total <= 0)
        return 0;
    return std::min(4, (4 * done + total - 1) / total);
}

// Paints a day as a square of its colour, outlined when it is today or the current cell.
class DayDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QVariant colour = index.data(Qt::BackgroundRole);
        if (!colour.isValid())
            return;
        const QRect square = option.rect.adjusted(1, 1, -1, -1);
        painter->fillRect(square, colour.value<QColor>());
        if (index.data(today_role).toBool()) {
            painter->setPen(Qt::white);
            painter->drawRect(square.adjusted(0, 0, -1, -1));
        }
        if (option.state & (QStyle::State_HasFocus | QStyle::State_Selected)) {
            painter->setPen(theme::selection);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
};

} // namespace

// The month names above the map, each over the week its first day falls in.
class MonthRuler : public QWidget {
public:
    explicit MonthRuler(QWidget *parent)
        : QWidget(parent)
    {
        setFont(theme::font(8));
        setFixedHeight(fontMetrics().height());
    }
    void set_months(int left, const QList<std::pair<int, QString>> &columns)
    {
        offset = left;
        months = columns;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(theme::date);
        for (const auto &[column, name] : months)
            painter.drawText(offset + column * cell, fontMetrics().ascent(), name);
    }

private:
    int offset = 0;
    QList<std::pair<int, QString>> months;
};

namespace {

QTableWidget *make_table(const QStringList &headers)
{
    auto *table = new QTableWidget(0, static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->verticalHeader()->setDefaultSectionSize(22);
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder); // list order at first
    return table;
}

void fill_table(QTableWidget *table, const QList<History::TaskFigures> &figures)
{
    table->setSortingEnabled(false);
    table->setRowCount(static_cast<int>(figures.size()));
    {
        // Filled quietly and measured once: a signal per cell would size the columns to
        // their contents again for every one of them.
        const QSignalBlocker quiet(table->model());
        for (int row = 0; row < figures.size(); ++row) {
            const History::TaskFigures &task = figures[row];
            const QVariant values[] = {task.name,        task.current_streak,
                                       task.best_streak, task.last_30_days,
                                       task.all_days,    task.first_day.toString(Qt::ISODate)};
            for (int column = 0; column < 6; ++column) {
                QTableWidgetItem *item = table->item(row, column);
                if (!item) {
                    item = new QTableWidgetItem;
                    if (column >= 1 && column <= 4)
                        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    table->setItem(row, column, item);
                }
                item->setData(Qt::DisplayRole, values[column]);
            }
        }
    }
    table->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->viewport()->update();
    table->setSortingEnabled(true); // by the column the user chose, if any
}

} // namespace

HistoryWindow::HistoryWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Tallyrow History"));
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
    previous_year->setAccessibleName(QStringLiteral("Previous year"));
    next_year = new QToolButton;
    next_year->setObjectName(QStringLiteral("next_year"));
    next_year->setText(QStringLiteral("\u25B6"));
    next_year->setAccessibleName(QStringLiteral("Next year"));
    year_label = theme::make_label(QString(), theme::heading, theme::font(13, QFont::Bold));
    year_label->setObjectName(QStringLiteral("year_label"));
    connect(previous_year, &QToolButton::clicked, this, [this] { show_year(shown_year - 1); });
    connect(next_year, &QToolButton::clicked, this, [this] { show_year(shown_year + 1); });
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
    months = new MonthRuler(this);
    map = new QTableWidget(7, weeks);
    map->setObjectName(QStringLiteral("year_map"));
    map->setAccessibleName(QStringLiteral("Days of the year"));
    map->horizontalHeader()->hide();
    map->horizontalHeader()->setMinimumSectionSize(cell);
    map->horizontalHeader()->setDefaultSectionSize(cell);
    map->verticalHeader()->setMinimumSectionSize(cell);
    map->verticalHeader()->setDefaultSectionSize(cell);
    map->verticalHeader()->setFont(theme::font(7));
    map->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    map->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    map->setShowGrid(false);
    map->setFrameShape(QFrame::NoFrame);
    map->setEditTriggers(QAbstractItemView::NoEditTriggers);
    map->setSelectionMode(QAbstractItemView::SingleSelection);
    map->setItemDelegate(new DayDelegate(map));
    theme::set_colour(map, QPalette::Base, theme::window); // so that empty days show as squares
    QStringList weekdays;
    const int first = QLocale().firstDayOfWeek();
    for (int row = 0; row < 7; ++row)
        weekdays.append(QLocale().dayName((first - 1 + row) % 7 + 1, QLocale::ShortFormat));
    map->setVerticalHeaderLabels(weekdays);
    map->setFixedSize(map->verticalHeader()->sizeHint().width() + weeks * cell + 2, 7 * cell + 2);
    connect(map, &QTableWidget::itemClicked, this,
            [this](QTableWidgetItem *item) { show_day(item->data(date_role).toDate()); });
    connect(map, &QTableWidget::itemActivated, this,
            [this](QTableWidgetItem *item) { show_day(item->data(date_role).toDate()); });
    map_column->addWidget(months);
    map_column->addWidget(map);

    auto *legend = new QHBoxLayout;
    legend->addStretch();
    legend->addWidget(theme::make_label(QStringLiteral("None"), theme::date, theme::font(8)));
    for (const QColor &colour : level_colours) {
        auto *swatch = new QLabel;
        swatch->setFixedSize(cell - 2, cell - 2);
        swatch->setAutoFillBackground(true);
        theme::set_colour(swatch, QPalette::Window, colour);
        legend->addWidget(swatch);
    }
    legend->addWidget(
        theme::make_label(QStringLiteral("All of the day's tasks"), theme::date, theme::font(8)));
    map_column->addLayout(legend);
    map_column->addStretch();
    layout->addLayout(map_column);

    auto *day_column = new QVBoxLayout;
    day_label = theme::make_label(QStringLiteral("Choose a day"), theme::heading,
                                  theme::font(9, QFont::Bold));
    day_label->setObjectName(QStringLiteral("day_label"));
    day_list = new QListWidget;
    day_list->setObjectName(QStringLiteral("day_list"));
    day_list->setMinimumWidth(220);
    day_list->setFixedHeight(7 * cell + 2 + months->height() + cell);
    day_column->addWidget(day_label);
    day_column->addWidget(day_list);
    layout->addLayout(day_column);
}

void HistoryWindow::build_tables(QVBoxLayout *layout)
{
    const QStringList headers{QStringLiteral("Task"),        QStringLiteral("Current streak"),
                              QStringLiteral("Best streak"), QStringLiteral("Last 30 days"),
                              QStringLiteral("All days"),    QStringLiteral("First done")};
    task_table = make_table(headers);
    task_table->setObjectName(QStringLiteral("task_table"));
    task_table->setAccessibleName(QStringLiteral("Tasks"));
    layout->addWidget(task_table, 2);
    removed_label = theme::make_label(QStringLiteral("Removed tasks"), theme::heading,
                                      theme::font(9, QFont::Bold));
    layout->addWidget(removed_label);
    removed_table = make_table(headers);
    removed_table->setObjectName(QStringLiteral("removed_table"));
    removed_table->setAccessibleName(QStringLiteral("Removed tasks"));
    layout->addWidget(removed_table, 1);
    resize(780, 560);
}

void HistoryWindow::show_document(const Document &document, const QDate &today)
{
    history.emplace(document, today);
    const int left_out = history->left_out();
    left_out_label->setText(
        left_out == 0
            ? QString()
            : QStringLiteral("%1 %2 of the file left out: not a day, or not a list of "
                             "task names")
                  .arg(left_out)
                  .arg(left_out == 1 ? QStringLiteral("entry") : QStringLiteral("entries")));
    fill_tables();
    show_year(shown_year == 0 ? today.year() : shown_year);
    if (shown_day.isValid())
        show_day(shown_day);
}

void HistoryWindow::show_year(int year)
{
    const int first = history->first_day().year();
    const int last = history->today().year();
    shown_year = std::clamp(year, first, last);
    year_label->setText(QString::number(shown_year));
    previous_year->setEnabled(shown_year > first);
    next_year->setEnabled(shown_year < last);
    fill_map();
}

void HistoryWindow::fill_map()
{
    const QDate january_1(shown_year, 1, 1);
    const int first_weekday = QLocale().firstDayOfWeek();
    const int offset = (january_1.dayOfWeek() - first_weekday + 7) % 7;
    QList<std::pair<int, QString>> month_columns;
    {
        // The cells are filled quietly and the map repainted once: one signal per cell
        // would lay the view out hundreds of times.
        const QSignalBlocker quiet(map->model());
        for (int index = 0; index < 7 * weeks; ++index) {
            QTableWidgetItem *item = map->item(index % 7, index / 7);
            if (!item) {
                item = new QTableWidgetItem;
                map->setItem(index % 7, index / 7, item);
            }
            const QDate day = january_1.addDays(index - offset);
            if (day.year() != shown_year) {
                item->setFlags(Qt::NoItemFlags);
                item->setData(date_role, QVariant());
                item->setData(Qt::BackgroundRole, QVariant());
                item->setToolTip(QString());
                item->setData(Qt::AccessibleTextRole, QVariant());
                continue;
            }
            if (day.day() == 1)
                month_columns.append(
                    {index / 7, QLocale().monthName(day.month(), QLocale::ShortFormat)});
            fill_day(item, day);
        }
    }
    map->viewport()->update();
    months->set_months(map->verticalHeader()->sizeHint().width(), month_columns);
    const QDate current =
        shown_year == history->today().year() ? history->today() : QDate(shown_year, 12, 31);
    const int current_index = static_cast<int>(january_1.daysTo(current)) + offset;
    map->setCurrentCell(current_index % 7, current_index / 7);
}

void HistoryWindow::fill_day(QTableWidgetItem *item, const QDate &day)
{
    const bool future = day > history->today();
    const int total = static_cast<int>(history->tasks().size());
    item->setData(date_role, day);
    item->setData(today_role, day == history->today());
    item->setData(Qt::BackgroundRole,
                  level_colours[future ? 0 : level(history->done_count(day), total)]);
    item->setFlags(future ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    const QString text = day_text(day);
    item->setToolTip(text);
    item->setData(Qt::AccessibleTextRole, text);
}

void HistoryWindow::show_entry_change(const Document &document, const QDate &today)
{
    if (!history || history->today() != today) {
        show_document(document, today);
        return;
    }
    history->update_entry(document, today);
    fill_tables();
    if (shown_year == today.year()) {
        const QDate january_1(shown_year, 1, 1);
        const int index = static_cast<int>(january_1.daysTo(today)) +
                          (january_1.dayOfWeek() - QLocale().firstDayOfWeek() + 7) % 7;
        QTableWidgetItem *item = map->item(index % 7, index / 7);
        {
            const QSignalBlocker quiet(map->model());
            fill_day(item, today);
        }
        map->viewport()->update(map->visualItemRect(item));
    }
    if (shown_day == today)
        show_day(today);
}

QString HistoryWindow::day_text(const QDate &day) const
{
    return QStringLiteral("%1 \u00b7 %2 of %3 done")
        .arg(day.toString(Qt::ISODate))
        .arg(history->done_count(day))
        .arg(history->tasks().size());
}

void HistoryWindow::show_day(const QDate &day)
{
    if (!day.isValid() || !history)
        return;
    shown_day = day;
    day_label->setText(day_text(day));
    day_list->clear();
    const QStringList done = history->done_on(day);
    for (const QString &name : done) {
        day_list->addItem(history->tasks().contains(name)
                              ? QStringLiteral("\u2714  ") + name
                              : QStringLiteral("\u2714  %1 (removed)").arg(name));
    }
    for (const QString &name : history->tasks()) {
        if (!done.contains(name))
            day_list->addItem(QStringLiteral("\u2718  ") + name);
    }
}

void HistoryWindow::fill_tables()
{
    fill_table(task_table, history->task_figures());
    const QList<History::TaskFigures> removed = history->removed_task_figures();
    fill_table(removed_table, removed);
    removed_label->setVisible(!removed.isEmpty());
    removed_table->setVisible(!removed.isEmpty());
}

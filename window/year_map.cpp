#include "window/year_map.h"

#include "window/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <array>

namespace {

constexpr int cell_size = 13;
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

// How many cells of the first week belong to the year before.
int days_before_january_1(int year)
{
    return (QDate(year, 1, 1).dayOfWeek() - QLocale().firstDayOfWeek() + 7) % 7;
}

} // namespace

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
            painter.drawText(offset + column * cell_size, fontMetrics().ascent(), name);
    }

private:
    int offset = 0;
    QList<std::pair<int, QString>> months;
};

YearMap::YearMap(QWidget *parent)
    : QTableWidget(7, weeks, parent)
    , months(new MonthRuler(parent))
{
    setObjectName(QStringLiteral("year_map"));
    setAccessibleName(tr("Days of the year"));
    horizontalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(cell_size);
    horizontalHeader()->setDefaultSectionSize(cell_size);
    verticalHeader()->setMinimumSectionSize(cell_size);
    verticalHeader()->setDefaultSectionSize(cell_size);
    verticalHeader()->setFont(theme::font(7));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new DayDelegate(this));
    theme::set_colour(this, QPalette::Base, theme::window); // so that empty days show as squares
    QStringList weekdays;
    const int first = QLocale().firstDayOfWeek();
    for (int row = 0; row < 7; ++row)
        weekdays.append(QLocale().dayName((first - 1 + row) % 7 + 1, QLocale::ShortFormat));
    setVerticalHeaderLabels(weekdays);
    setFixedSize(verticalHeader()->sizeHint().width() + weeks * cell_size + 2, 7 * cell_size + 2);
    const auto choose = [this](QTableWidgetItem *cell) {
        const QDate day = date_at(cell);
        if (day.isValid())
            emit day_chosen(day);
    };
    connect(this, &QTableWidget::itemClicked, this, choose);
    connect(this, &QTableWidget::itemActivated, this, choose);
}

QWidget *YearMap::month_ruler() const
{
    return months;
}

QWidget *YearMap::make_legend()
{
    auto *legend = new QWidget;
    auto *layout = new QHBoxLayout(legend);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(theme::make_label(tr("None"), theme::date, theme::font(8)));
    for (const QColor &colour : level_colours) {
        auto *swatch = new QLabel;
        swatch->setFixedSize(cell_size - 2, cell_size - 2);
        swatch->setAutoFillBackground(true);
        theme::set_colour(swatch, QPalette::Window, colour);
        layout->addWidget(swatch);
    }
    layout->addWidget(theme::make_label(tr("All of the day's tasks"), theme::date, theme::font(8)));
    return legend;
}

QString YearMap::day_text(const History &history, const QDate &day)
{
    return tr("%1 \u00b7 %2 of %3 done")
        .arg(day.toString(Qt::ISODate))
        .arg(history.done_count(day))
        .arg(history.tasks().size());
}

void YearMap::show_year(int year, const History &history)
{
    shown_year = year;
    const QDate january_1(year, 1, 1);
    const int offset = days_before_january_1(year);
    QList<std::pair<int, QString>> month_columns;
    {
        // The cells are filled quietly and the map repainted once: one signal per cell
        // would lay the view out hundreds of times.
        const QSignalBlocker quiet(model());
        for (int index = 0; index < 7 * weeks; ++index) {
            QTableWidgetItem *cell = item(index % 7, index / 7);
            if (!cell) {
                cell = new QTableWidgetItem;
                setItem(index % 7, index / 7, cell);
            }
            const QDate day = january_1.addDays(index - offset);
            if (day.year() != year) {
                cell->setFlags(Qt::NoItemFlags);
                cell->setData(date_role, QVariant());
                cell->setData(Qt::BackgroundRole, QVariant());
                cell->setToolTip(QString());
                cell->setData(Qt::AccessibleTextRole, QVariant());
                continue;
            }
            if (day.day() == 1)
                month_columns.append(
                    {index / 7, QLocale().monthName(day.month(), QLocale::ShortFormat)});
            fill_day(cell, day, history);
        }
    }
    viewport()->update();
    months->set_months(verticalHeader()->sizeHint().width(), month_columns);
    const QDate current = year == history.today().year() ? history.today() : QDate(year, 12, 31);
    setCurrentItem(item_of(current));
}

void YearMap::show_day_again(const QDate &day, const History &history)
{
    QTableWidgetItem *cell = item_of(day);
    if (!cell)
        return;
    {
        const QSignalBlocker quiet(model());
        fill_day(cell, day, history);
    }
    viewport()->update(visualItemRect(cell));
}

QDate YearMap::date_at(const QTableWidgetItem *cell) const
{
    return cell ? cell->data(date_role).toDate() : QDate();
}

QTableWidgetItem *YearMap::item_of(const QDate &day) const
{
    const int index = index_of(day);
    return index < 0 ? nullptr : item(index % 7, index / 7);
}

int YearMap::index_of(const QDate &day) const
{
    if (day.year() != shown_year)
        return -1;
    return static_cast<int>(QDate(shown_year, 1, 1).daysTo(day)) +
           days_before_january_1(shown_year);
}

void YearMap::fill_day(QTableWidgetItem *cell, const QDate &day, const History &history)
{
    const bool future = day > history.today();
    const int total = static_cast<int>(history.tasks().size());
    cell->setData(date_role, day);
    cell->setData(today_role, day == history.today());
    cell->setData(Qt::BackgroundRole,
                  level_colours[future ? 0 : level(history.done_count(day), total)]);
    cell->setFlags(future ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    const QString text = day_text(history, day);
    cell->setToolTip(text);
    cell->setData(Qt::AccessibleTextRole, text);
}

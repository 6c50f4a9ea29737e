#include "window/year_map.h"

#include "window/month_ruler.h"
#include "window/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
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
constexpr int outline_role = Qt::UserRole + 2;
constexpr int day_off_role = Qt::UserRole + 3;

// A day with none of its tasks done, then four steps of green, each brighter; the first
// stands at more than 3:1 against the window, as anything that carries meaning should, and
// each at 1.5:1 or more against the one before, so that neighbours can be told apart.
struct Step {
    QColor colour;
    const char *name;
    const char *meaning;
};
const std::array<Step, 5> steps{{
    {QColor(0x45, 0x45, 0x45), QT_TRANSLATE_NOOP("YearMap", "None"),
     QT_TRANSLATE_NOOP("YearMap", "None of the day's tasks done")},
    {QColor(0x2a, 0x7a, 0x44), QT_TRANSLATE_NOOP("YearMap", "Under half"),
     QT_TRANSLATE_NOOP("YearMap", "Some of the day's tasks done, fewer than half")},
    {QColor(0x3f, 0xa3, 0x5a), QT_TRANSLATE_NOOP("YearMap", "Half or more"),
     QT_TRANSLATE_NOOP("YearMap",
                       "Half of the day's tasks done or more, fewer than three quarters")},
    {QColor(0x5f, 0xd2, 0x7a), QT_TRANSLATE_NOOP("YearMap", "Three quarters or more"),
     QT_TRANSLATE_NOOP("YearMap", "Three quarters of the day's tasks done or more, not all")},
    {QColor(0xb8, 0xf7, 0xc4), QT_TRANSLATE_NOOP("YearMap", "All"),
     QT_TRANSLATE_NOOP("YearMap", "Every one of the day's tasks done")},
}};
// Days that are judged against no list are drawn as an outline only; days off, with nothing
// due, as stripes: neither tells by colour alone.
const QColor outline_colour(0x58, 0x58, 0x58);
const QBrush day_off_brush(QColor(0x8a, 0xb4, 0xf0), Qt::BDiagPattern);

int step_of(int done, int total)
{
    if (done <= 0 || total <= 0)
        return 0;
    if (done >= total)
        return 4;
    if (2 * done < total)
        return 1;
    return 4 * done < 3 * total ? 2 : 3;
}

// Paints a day as a square of its colour, or an outline where it is judged against no list;
// today has a white ring around a black one, which shows on every step.
class DayDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QRect square = option.rect.adjusted(1, 1, -1, -1);
        const QVariant colour = index.data(Qt::BackgroundRole);
        if (colour.isValid()) {
            painter->fillRect(square, colour.value<QColor>());
        } else if (index.data(day_off_role).toBool()) {
            painter->fillRect(square, day_off_brush);
        } else if (index.data(outline_role).toBool()) {
            painter->setPen(outline_colour);
            painter->drawRect(square.adjusted(0, 0, -1, -1));
        }
        if (index.data(today_role).toBool()) {
            painter->setPen(Qt::white);
            painter->drawRect(square.adjusted(0, 0, -1, -1));
            painter->setPen(Qt::black);
            painter->drawRect(square.adjusted(1, 1, -2, -2));
        }
        if (option.state & (QStyle::State_HasFocus | QStyle::State_Selected)) {
            painter->setPen(theme::selection);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
};

// A swatch of the legend, named for a screen reader and explained in its tooltip.
QWidget *make_swatch(const QBrush &fill, const QString &name, const QString &meaning)
{
    auto *item = new QWidget;
    auto *layout = new QHBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto *swatch = new QFrame;
    swatch->setObjectName(QStringLiteral("legend_swatch"));
    swatch->setFixedSize(cell_size - 2, cell_size - 2);
    if (fill.style() != Qt::NoBrush) {
        swatch->setAutoFillBackground(true);
        QPalette palette = swatch->palette();
        palette.setBrush(QPalette::Window, fill);
        swatch->setPalette(palette);
    } else {
        swatch->setFrameShape(QFrame::Box);
        theme::set_colour(swatch, QPalette::WindowText, outline_colour);
    }
    swatch->setAccessibleName(name);
    swatch->setAccessibleDescription(meaning);
    item->setToolTip(meaning);
    layout->addWidget(swatch);
    layout->addWidget(theme::make_label(name, theme::date, theme::font(8)));
    return item;
}

// How many cells of the first week belong to the year before.
int days_before_january_1(int year)
{
    return (QDate(year, 1, 1).dayOfWeek() - QLocale().firstDayOfWeek() + 7) % 7;
}

} // namespace

YearMap::YearMap(QWidget *parent)
    : QTableWidget(7, weeks, parent)
    , months(new MonthRuler(cell_size, parent))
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
    setTabKeyNavigation(false); // Tab leaves the map for the rest of the window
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

void YearMap::keyPressEvent(QKeyEvent *event)
{
    // Up and down go a day, left and right a week, past the ends of the year too.
    const QDate current = date_at(currentItem());
    if (!current.isValid() || event->modifiers() & ~Qt::KeypadModifier) {
        QTableWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        emit day_wanted(current.addDays(-1));
        break;
    case Qt::Key_Down:
        emit day_wanted(current.addDays(1));
        break;
    case Qt::Key_Left:
        emit day_wanted(current.addDays(layoutDirection() == Qt::LeftToRight ? -7 : 7));
        break;
    case Qt::Key_Right:
        emit day_wanted(current.addDays(layoutDirection() == Qt::LeftToRight ? 7 : -7));
        break;
    case Qt::Key_Home:
        emit day_wanted(QDate(shown_year, 1, 1));
        break;
    case Qt::Key_End:
        emit day_wanted(QDate(shown_year, 12, 31));
        break;
    default:
        QTableWidget::keyPressEvent(event);
    }
}

QWidget *YearMap::month_ruler() const
{
    return months;
}

QWidget *YearMap::make_legend()
{
    auto *legend = new QWidget;
    legend->setObjectName(QStringLiteral("legend"));
    auto *layout = new QHBoxLayout(legend);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(make_swatch(QBrush(), tr("Not tracked"),
                                  tr("Not judged: before the first day recorded, with no tasks on "
                                     "the list, or an entry left out")));
    layout->addWidget(make_swatch(day_off_brush, tr("Day off"),
                                  tr("Nothing due: a day off, or every task skipped or not on "
                                     "its weekdays")));
    for (const Step &step : steps)
        layout->addWidget(make_swatch(QBrush(step.colour), tr(step.name), tr(step.meaning)));
    layout->addStretch();
    return legend;
}

QString YearMap::day_text(const Figures &figures, const QDate &day)
{
    const QString date =
        day == figures.today() ? tr("%1 (today)").arg(shown_date(day)) : shown_date(day);
    switch (figures.kind_of(day)) {
    case Figures::DayKind::Tracked:
        break;
    case Figures::DayKind::NoTasks:
        return tr("%1 \u00b7 not tracked: no tasks on the list").arg(date);
    case Figures::DayKind::DayOff:
        if (std::optional<QString> note = figures.days_off().day_off(day);
            note && !note->isEmpty()) {
            // A note edited into the file at length would widen the window's one-line heading.
            if (note->size() > DaysOff::longest_note)
                *note = note->left(DaysOff::longest_note - 1) + QChar(0x2026);
            return tr("%1 \u00b7 day off: %2").arg(date, *note);
        }
        return tr("%1 \u00b7 day off").arg(date);
    case Figures::DayKind::NotTracked:
        return tr("%1 \u00b7 not tracked").arg(date);
    case Figures::DayKind::AfterToday:
        return tr("%1 \u00b7 after today").arg(date);
    case Figures::DayKind::LeftOut:
        return tr("%1 \u00b7 left out: its entry is not a list of task names").arg(date);
    }
    return tr("%1 \u00b7 %2 of %3 done")
        .arg(date)
        .arg(figures.done_count(day))
        .arg(figures.due_count(day));
}

void YearMap::show_year(int year, const Figures &figures, const QDate &current_day)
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
                cell->setData(today_role, false);
                cell->setData(outline_role, false);
                cell->setData(day_off_role, false);
                cell->setData(Qt::BackgroundRole, QVariant());
                cell->setToolTip(QString());
                cell->setData(Qt::AccessibleTextRole, QVariant());
                continue;
            }
            if (day.day() == 1)
                month_columns.append(
                    {index / 7, QLocale().monthName(day.month(), QLocale::ShortFormat)});
            fill_day(cell, day, figures);
        }
    }
    viewport()->update();
    months->set_months(verticalHeader()->sizeHint().width(), month_columns);
    const QDate current = current_day.year() == year       ? current_day
                          : year == figures.today().year() ? figures.today()
                                                           : QDate(year, 12, 31);
    setCurrentItem(item_of(current));
}

void YearMap::show_day_again(const QDate &day, const Figures &figures)
{
    QTableWidgetItem *cell = item_of(day);
    if (!cell)
        return;
    {
        const QSignalBlocker quiet(model());
        fill_day(cell, day, figures);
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

void YearMap::fill_day(QTableWidgetItem *cell, const QDate &day, const Figures &figures)
{
    const Figures::DayKind kind = figures.kind_of(day);
    const bool judged = kind == Figures::DayKind::Tracked;
    cell->setData(date_role, day);
    cell->setData(today_role, day == figures.today());
    cell->setData(outline_role, kind != Figures::DayKind::AfterToday);
    cell->setData(day_off_role, kind == Figures::DayKind::DayOff);
    cell->setData(
        Qt::BackgroundRole,
        judged ? QVariant(steps[step_of(figures.done_count(day), figures.due_count(day))].colour)
               : QVariant());
    cell->setFlags(day > figures.today() ? Qt::NoItemFlags
                                         : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    const QString text = day_text(figures, day);
    cell->setToolTip(text);
    cell->setData(Qt::AccessibleTextRole, text);
}

#include "window/year_map.h"

#include "window/month_ruler.h"
#include "window/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>

#include <array>

namespace {

constexpr int cell_size = 13;
constexpr int weeks = YearModel::weeks;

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
const QColor note_mark_colour(0xf2, 0xf2, 0xf2);
constexpr int note_mark = 5; // the side of the corner that marks a note
const QBrush day_off_brush(QColor(0x8a, 0xb4, 0xf0), Qt::BDiagPattern);

// Paints a day as a square of its colour, or an outline where it is judged against no list;
// today has a white ring around a black one, which shows on every step.
class DayDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QRect square = option.rect.adjusted(1, 1, -1, -1);
        if (!index.data(YearModel::DateRole).isValid())
            return; // not one of the days shown
        switch (static_cast<Figures::DayKind>(index.data(YearModel::KindRole).toInt())) {
        case Figures::DayKind::Tracked:
            painter->fillRect(square, steps[index.data(YearModel::StepRole).toInt()].colour);
            break;
        case Figures::DayKind::DayOff:
            painter->fillRect(square, day_off_brush);
            break;
        case Figures::DayKind::AfterToday:
            break;
        case Figures::DayKind::NoTasks:
        case Figures::DayKind::NotTracked:
        case Figures::DayKind::LeftOut:
            painter->setPen(outline_colour);
            painter->drawRect(square.adjusted(0, 0, -1, -1));
            break;
        }
        if (index.data(YearModel::NoteRole).toBool()) {
            // A corner cut off, edged in light: a shape, not a colour alone, seen on any fill;
            // a task has a note that day.
            const QPoint corner = square.topRight() + QPoint(1, 0);
            painter->save();
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme::window);
            painter->drawPolygon(
                QPolygon({corner, corner - QPoint(note_mark, 0), corner + QPoint(0, note_mark)}));
            painter->setPen(note_mark_colour);
            painter->drawLine(corner - QPoint(note_mark, 0), corner + QPoint(0, note_mark));
            painter->restore();
        }
        if (index.data(YearModel::TodayRole).toBool()) {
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
    // A brush without a style asks for the outline swatch, as for untracked days on the map.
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
    // On the whole item, so that the tooltip shows over the caption as well as the swatch.
    item->setToolTip(meaning);
    layout->addWidget(swatch);
    layout->addWidget(theme::make_label(name, theme::date, theme::font(8)));
    return item;
}

} // namespace

YearMap::YearMap(QWidget *parent)
    : QTableView(parent)
    , days(new YearModel(this))
    , months(new MonthRuler(cell_size, parent))
{
    setObjectName(QStringLiteral("year_map"));
    setAccessibleName(tr("Days of the year"));
    setModel(days);
    horizontalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(cell_size);
    horizontalHeader()->setDefaultSectionSize(cell_size);
    verticalHeader()->setMinimumSectionSize(cell_size);
    verticalHeader()->setDefaultSectionSize(cell_size);
    verticalHeader()->setFont(theme::font(7));
    // The weekdays are labels, not buttons: on the map's own ground, unframed, none lit. The
    // style sheet is the header's alone, made when the history opens.
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView, QHeaderView::section { background: %1; border: none; "
                       "color: %2; padding-right: 4px; }")
            .arg(theme::window.name(), theme::date.name()));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false); // Tab leaves the map for the rest of the window
    setItemDelegate(new DayDelegate(this));
    theme::set_colour(this, QPalette::Base, theme::window); // so that empty days show as squares
    setFixedSize(verticalHeader()->sizeHint().width() + weeks * cell_size + 2, 7 * cell_size + 2);
    const auto choose = [this](const QModelIndex &cell) {
        if (const QDate day = date_at(cell); day.isValid())
            emit day_chosen(day);
    };
    connect(this, &QTableView::clicked, this, choose);
    connect(this, &QTableView::activated, this, choose);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &cell) {
                if (const QDate day = date_at(cell); day.isValid())
                    emit current_day_changed(day);
            });
}

void YearMap::keyPressEvent(QKeyEvent *event)
{
    // Up and down go a day, left and right a week, past the ends of the year too.
    const QDate current = current_day();
    if (!current.isValid() || event->modifiers() & ~Qt::KeypadModifier) {
        QTableView::keyPressEvent(event);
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
        emit day_wanted(first_day());
        break;
    case Qt::Key_End:
        emit day_wanted(last_day());
        break;
    default:
        QTableView::keyPressEvent(event);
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
    // Taken from the same array that fill_day colours the cells from, so legend and map agree.
    for (const Step &step : steps)
        layout->addWidget(make_swatch(QBrush(step.colour), tr(step.name), tr(step.meaning)));
    layout->addStretch();
    return legend;
}

void YearMap::show_year(int year, const Figures &figures, const QDate &chosen_day)
{
    days->show_year(year, figures);
    shown(figures, chosen_day);
}

void YearMap::show_weeks_to_today(const Figures &figures, const QDate &chosen_day)
{
    days->show_weeks_to_today(figures);
    shown(figures, chosen_day);
}

void YearMap::shown(const Figures &figures, const QDate &chosen_day)
{
    QList<std::pair<int, QString>> month_columns;
    for (QDate month(first_day().year(), first_day().month(), 1); month <= last_day();
         month = month.addMonths(1)) {
        if (const QModelIndex cell = index_of(month); cell.isValid())
            month_columns.append(
                {cell.column(), QLocale().monthName(month.month(), QLocale::ShortFormat)});
    }
    months->set_months(verticalHeader()->sizeHint().width(), month_columns);
    const auto shown_here = [this](const QDate &day) { return index_of(day).isValid(); };
    set_current_day(shown_here(chosen_day)        ? chosen_day
                    : shown_here(figures.today()) ? figures.today()
                                                  : last_day());
}

void YearMap::show_day_again(const QDate &day, const Figures &figures)
{
    days->show_day_again(day, figures);
}

QDate YearMap::date_at(const QModelIndex &cell)
{
    return cell.data(YearModel::DateRole).toDate();
}

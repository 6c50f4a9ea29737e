/*
 * Draws one of two charts: bars of tasks done against tasks due, or a line of amounts by date with
 * their target. show_bars and show_amounts replace one series and empty the other, so whichever is
 * filled decides what paintEvent draws and what tip_at answers. show_amounts also works out the
 * range, lowest to highest, on which the amounts' vertical positions depend. Painting and hover
 * both measure from plot_area, so a tip matches the figure under the pointer. With both series
 * empty a short message is drawn and there is no tip.
 */
#include "window/tally_chart.h"

#include "store/document/document.h"
#include "window/amount_dialog.h"
#include "window/theme.h"

#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int legend_height = 18;
constexpr int label_height = 16;

// A round step of the scale at or above `value`: 1, 2 or 5 times a power of ten.
double round_up(double value)
{
    // The logarithm below needs a positive value, and a scale of 1 keeps later divisions by the
    // range away from zero.
    if (value <= 0)
        return 1;
    // The power of ten at or below the value: 37 gives 10, then 10 and 20 are too small and 50 is
    // returned. For 0.3 the power is 0.1 and the result 0.5; for 70 the last step gives 100.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        if (value <= step * power)
            return step * power;
    }
    return 10 * power;
}

} // namespace

TallyChart::TallyChart(QWidget *parent)
    : QWidget(parent)
{
    // Set on the widget, so that fontMetrics() in the layout sums measures the font that is
    // painted.
    setFont(theme::font(8));
}

QSize TallyChart::sizeHint() const
{
    return {420, 150};
}

QSize TallyChart::minimumSizeHint() const
{
    return {200, 110};
}

void TallyChart::show_bars(std::vector<Bar> shown)
{
    bars = std::move(shown);
    amounts.clear();
    update();
}

// The range starts at 0 on both sides, so zero is always on the scale. Amounts of 12 and 37 with a
// target of 40 give 0 to 50; an amount of -3 would move the lower end to -3, which is not rounded.
// Targets are included so that their line stays inside the plot.
void TallyChart::show_amounts(std::vector<TaskTallies::Amount> shown, const QString &shown_unit)
{
    amounts = std::move(shown);
    unit = shown_unit;
    bars.clear();
    lowest = 0;
    highest = 0;
    for (const TaskTallies::Amount &amount : amounts) {
        lowest = std::min({lowest, amount.amount, amount.target.value_or(0)});
        highest = std::max({highest, amount.amount, amount.target.value_or(0)});
    }
    highest = round_up(highest);
    update();
}

// Leaves room on the left for scale figures four digits wide, above for the legend and below for
// the dates or bar labels.
QRect TallyChart::plot_area() const
{
    const int left = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 6;
    return rect().adjusted(left, legend_height + 4, -6, -label_height - 2);
}

void TallyChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect plot = plot_area();
    if (bars.empty() && amounts.empty()) {
        painter.setPen(theme::date);
        painter.drawText(rect(), Qt::AlignCenter, tr("No days to show"));
        return;
    }
    paint_legend(painter);
    if (!bars.empty())
        paint_bars(painter, plot);
    else
        paint_amounts(painter, plot);
}

void TallyChart::paint_legend(QPainter &painter) const
{
    const QFontMetrics metrics = fontMetrics();
    int x = plot_area().left();
    const int middle = legend_height / 2;
    // Draws a caption at x and moves x past it with a gap of 14, so the next symbol starts where
    // the last caption ended.
    const auto text = [&](const QString &said) {
        painter.setPen(theme::name);
        painter.drawText(QPoint(x, middle + metrics.ascent() / 2 - 1), said);
        x += metrics.horizontalAdvance(said) + 14;
    };
    if (!bars.empty()) {
        painter.fillRect(QRect(x, middle - 5, 10, 10), theme::progress_fill);
        x += 14;
        text(tr("Done"));
        painter.setPen(QPen(theme::date, 1));
        painter.setBrush(Qt::NoBrush);
        // The half pixel centres the one-pixel pen on whole pixels: the outline covers the same 10
        // by 10 square as the filled one before it.
        painter.drawRect(QRectF(x + 0.5, middle - 4.5, 9, 9));
        x += 14;
        text(tr("Due"));
        return;
    }
    painter.setPen(QPen(theme::selection, 2));
    painter.drawLine(x, middle, x + 16, middle);
    painter.setBrush(theme::selection);
    painter.drawEllipse(QPointF(x + 8, middle), 2.5, 2.5);
    x += 20;
    text(unit.isEmpty() ? tr("Amount") : tr("Amount (%1)").arg(unit));
    painter.setPen(QPen(theme::clear_button, 2, Qt::DashLine));
    painter.drawLine(x, middle, x + 16, middle);
    x += 20;
    text(tr("Target"));
}

void TallyChart::paint_bars(QPainter &painter, const QRect &plot) const
{
    // Starting at 1 keeps the scale finite when the counts are all zero.
    int most = 1;
    for (const Bar &bar : bars)
        most = std::max({most, bar.due, bar.done});
    // A bar takes 70 percent of its slot, in whole pixels and at least one: 30 bars on 300 pixels
    // have slots of 10 and bars of 7, with 1.5 free on either side.
    const double slot = plot.width() / double(bars.size());
    const double width = std::max(1.0, std::floor(slot * 0.7));
    const QFontMetrics metrics = fontMetrics();
    // Each bar's figures above it where they fit: done of due, or done alone; the tallest bar
    // leaves room for them.
    const bool both = slot >= metrics.horizontalAdvance(QStringLiteral("00/00")) + 4;
    const bool numbers = slot >= metrics.horizontalAdvance(QStringLiteral("000")) + 4;
    // Lowering the top by one line of text makes room for the figures over a bar that reaches the
    // full scale.
    const int top = numbers ? plot.top() + metrics.height() : plot.top();
    const double scale = (plot.bottom() - top) / double(most);
    // The scale: its top and its base.
    painter.setPen(theme::date);
    painter.drawText(QRect(0, top - metrics.height() / 2, plot.left() - 4, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QLocale().toString(most));
    painter.drawText(
        QRect(0, plot.bottom() - metrics.height() / 2, plot.left() - 4, metrics.height()),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
    painter.setPen(QPen(theme::indicator, 1, Qt::DotLine));
    painter.drawLine(plot.left(), top, plot.right(), top);
    painter.setPen(QPen(theme::indicator, 1));
    painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    int free_from = plot.left(); // where the next label may start
    for (size_t i = 0; i < bars.size(); ++i) {
        const Bar &bar = bars[i];
        const double left = plot.left() + i * slot + (slot - width) / 2;
        const double base = plot.bottom() + 1;
        if (bar.due > 0) {
            painter.setPen(QPen(theme::date, 1));
            painter.setBrush(Qt::NoBrush);
            // The outline is drawn inset by half the pen's width so that it stays within the bar.
            // The fill for done tasks comes afterwards from the same base, and covers it
            // completely when done reaches due.
            painter.drawRect(
                QRectF(left + 0.5, base - bar.due * scale + 0.5, width - 1, bar.due * scale - 1));
        }
        if (bar.done > 0)
            painter.fillRect(QRectF(left, base - bar.done * scale, width, bar.done * scale),
                             theme::progress_fill);
        // The text box reaches one slot beyond the bar on both sides, so figures wider than a thin
        // bar can still be centred over it. A bar with nothing due gets no figures.
        if (numbers && bar.due > 0) {
            painter.setPen(theme::name);
            const double bar_top = base - std::max(bar.due, bar.done) * scale;
            painter.drawText(QRectF(left - slot, bar_top - metrics.height() - 1, width + 2 * slot,
                                    metrics.height()),
                             Qt::AlignHCenter | Qt::AlignBottom,
                             both ? QStringLiteral("%1/%2").arg(bar.done).arg(bar.due)
                                  : QLocale().toString(bar.done));
        }
        if (!bar.label.isEmpty()) {
            // Labels that would run into the previous one are left out. One drawn at 40 and 30
            // wide sets free_from to 74, so a label starting at 60 is skipped and one at 80 is
            // drawn.
            const int label_width = metrics.horizontalAdvance(bar.label);
            const int x = int(left + width / 2 - label_width / 2.0);
            if (x >= free_from) {
                painter.setPen(theme::date);
                painter.drawText(
                    QPoint(std::max(x, plot.left()), plot.bottom() + 2 + metrics.ascent()),
                    bar.label);
                free_from = x + label_width + 4;
            }
        }
    }
}

// Places an amount by its date, not its index, so missing days leave gaps: with days 1, 3 and 11
// the middle one lies 2/10 of the way across. The first and last entries are taken as the ends of
// the time span, so the amounts must be in date order. A single amount sits in the centre.
QPointF TallyChart::amount_point(const QRect &plot, size_t index) const
{
    const QDate first = amounts.front().day;
    // At least 1, so that entries sharing one date do not divide by zero.
    const qint64 days = std::max<qint64>(1, first.daysTo(amounts.back().day));
    const double x =
        amounts.size() == 1
            ? plot.center().x()
            : plot.left() + plot.width() * first.daysTo(amounts[index].day) / double(days);
    // Measured upwards from the bottom: 37 on a scale of 0 to 50 lies at 74 percent of the height.
    // The range is never zero, since lowest is at most 0 and highest is rounded up to a positive
    // value.
    const double y =
        plot.bottom() - plot.height() * (amounts[index].amount - lowest) / (highest - lowest);
    return {x, y};
}

void TallyChart::paint_amounts(QPainter &painter, const QRect &plot) const
{
    const QFontMetrics metrics = fontMetrics();
    const auto y_of = [&](double value) {
        return plot.bottom() - plot.height() * (value - lowest) / (highest - lowest);
    };
    painter.setPen(theme::date);
    // Four significant digits keep the figures short: 12.3456 is shown as 12.35.
    for (const double value : {lowest, highest}) {
        painter.drawText(
            QRect(0, int(y_of(value)) - metrics.height() / 2, plot.left() - 4, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, QLocale().toString(value, 'g', 4));
    }
    painter.setPen(QPen(theme::indicator, 1));
    painter.drawLine(plot.left(), int(y_of(lowest)) + 1, plot.right(), int(y_of(lowest)) + 1);
    // The target as a step line: a measure changed keeps its old target on the days before.
    QPainterPath target;
    // True while the previous day had a target. Targets of 5, 5 and 8 run level at 5 up to the
    // third day and rise there to 8; a day without one ends the piece, and the next target starts
    // a new one.
    bool drawing = false;
    for (size_t i = 0; i < amounts.size(); ++i) {
        if (!amounts[i].target) {
            drawing = false;
            continue;
        }
        const double x = amount_point(plot, i).x(), y = y_of(*amounts[i].target);
        if (!drawing) {
            target.moveTo(x, y);
            drawing = true;
        } else {
            target.lineTo(x, target.currentPosition().y());
            target.lineTo(x, y);
        }
    }
    // With one amount the loop has only moved to a point, which draws nothing, so the target is
    // drawn across the whole plot.
    if (amounts.size() == 1 && amounts.front().target) {
        const double y = y_of(*amounts.front().target);
        target.moveTo(plot.left(), y);
        target.lineTo(plot.right(), y);
    }
    painter.setPen(QPen(theme::clear_button, 2, Qt::DashLine));
    // The legend left a brush set, and drawPath would fill the area under the steps with it.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(target);
    QPolygonF line;
    for (size_t i = 0; i < amounts.size(); ++i)
        line.append(amount_point(plot, i));
    painter.setPen(QPen(theme::selection, 2));
    painter.drawPolyline(line);
    // A dot a day where the days stand apart; close together, the line alone.
    if (plot.width() >= 6 * int(line.size())) {
        // A plot 300 pixels wide shows dots for up to 50 amounts. A single amount has no line
        // segment, so its dot is what makes it visible.
        painter.setBrush(theme::selection);
        for (const QPointF &point : line)
            painter.drawEllipse(point, 2.5, 2.5);
    }
    painter.setPen(theme::date);
    painter.drawText(QPoint(plot.left(), plot.bottom() + 2 + metrics.ascent()),
                     shown_date(amounts.front().day));
    if (amounts.size() > 1) {
        // The last date ends at the right edge, and is left out for a single amount, where it
        // would repeat the first.
        const QString last = shown_date(amounts.back().day);
        painter.drawText(QPoint(plot.right() - metrics.horizontalAdvance(last),
                                plot.bottom() + 2 + metrics.ascent()),
                         last);
    }
}

// Only the horizontal position counts, so a tip also appears above or below a bar or a point.
QString TallyChart::tip_at(const QPoint &point) const
{
    const QRect plot = plot_area();
    if (!bars.empty()) {
        // With 10 bars on 300 pixels, a point 95 pixels in gives 3.17, so index 3. Conversion to
        // int cuts towards zero, and a point 5 pixels left of the plot would give index 0; hence
        // the separate test against the left edge.
        const int i = int((point.x() - plot.left()) * double(bars.size()) / plot.width());
        if (point.x() < plot.left() || i < 0 || i >= int(bars.size()))
            return {};
        const Bar &bar = bars[size_t(i)];
        return tr("%1: %2 done of %3 due").arg(bar.name).arg(bar.done).arg(bar.due);
    }
    if (amounts.empty())
        return {};
    // The strict comparison keeps the earlier day when two are equally near.
    size_t nearest = 0;
    for (size_t i = 1; i < amounts.size(); ++i) {
        if (std::abs(amount_point(plot, i).x() - point.x()) <
            std::abs(amount_point(plot, nearest).x() - point.x()))
            nearest = i;
    }
    const TaskTallies::Amount &amount = amounts[nearest];
    const QString said =
        tr("%1: %2").arg(shown_date(amount.day), amount_in_unit(amount.amount, unit));
    return amount.target ? tr("%1 (target %2)").arg(said, amount_in_unit(*amount.target, unit))
                         : said;
}

// Tooltips are answered here because the text depends on the position within the widget. An empty
// tip hides one still showing, and other events go on to QWidget.
bool TallyChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = tip_at(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

/*
 * Draws each name from the left edge of its column: with an offset of 20 and columns 12 wide,
 * column 3 starts at 20 + 3 * 12 = 56.
 */
#include "window/month_ruler.h"

#include "window/theme.h"

#include <QPainter>

MonthRuler::MonthRuler(int width_of_column, QWidget *parent)
    : QWidget(parent)
    , column_width(width_of_column)
{
    setFont(theme::font(8));
    setFixedHeight(fontMetrics().height());
}

void MonthRuler::set_months(int left, const QList<std::pair<int, QString>> &columns)
{
    offset = left;
    months = columns;
    update();
}

void MonthRuler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(theme::date);
    // drawText takes the baseline as its y, so the font's ascent puts the letters just inside the
    // top edge.
    for (const auto &[column, name] : months)
        painter.drawText(offset + column * column_width, fontMetrics().ascent(), name);
}

/*
 * Paints a trough over the whole fixed-size widget and then a fill as wide as the last fraction
 * set: 0.25 fills 75 of the 300 pixels.
 */
#include "window/progress_bar.h"

#include "window/theme.h"

#include <QPainter>

namespace {
constexpr int bar_width = 300;
constexpr int bar_height = 8;
} // namespace

ProgressBar::ProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(bar_width, bar_height);
}

void ProgressBar::set_fraction(double value)
{
    fraction = value;
    update();
}

double ProgressBar::filled_width() const
{
    return bar_width * fraction;
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::progress_trough);
    // QRectF keeps the part of a pixel: 0.375 gives a width of 112.5.
    painter.fillRect(QRectF(0, 0, filled_width(), bar_height), theme::progress_fill);
}

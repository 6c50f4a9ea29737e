#include "window/progress_bar.h"

#include <QPainter>

namespace {
constexpr int bar_width = 300;
constexpr int bar_height = 8;
const QColor trough_colour(0x33, 0x33, 0x33);
const QColor fill_colour(0x51, 0xcf, 0x66);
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
    painter.fillRect(rect(), trough_colour);
    painter.fillRect(QRectF(0, 0, filled_width(), bar_height), fill_colour);
}

/*
 * Draws a push button entirely by itself, with no style's frame or background: a filled rectangle,
 * a dotted border on focus, then the text. The size hint and the painting share one set of
 * margins, so the text gets back just the room that was measured for it.
 */
#include "window/colour_button.h"

#include "window/theme.h"

#include <QPainter>

// Each margin is one pixel wider than asked, which leaves room for the focus border: a padding_x
// of 10 makes the hint 22 pixels wider than the text.
ColourButton::ColourButton(const QString &text, const QColor &button_colour, int padding_x,
                           int padding_y, QWidget *parent)
    : QPushButton(text, parent)
    , colour(button_colour)
    , padding(padding_x + 1, padding_y + 1, padding_x + 1, padding_y + 1)
{
    setFont(theme::font(9));
}

QSize ColourButton::sizeHint() const
{
    return fontMetrics().size(Qt::TextShowMnemonic, text()).grownBy(padding);
}

void ColourButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), colour);
    if (hasFocus()) {
        // Dots on the middle of the outer pixels' edges, each half covering its pixel: the
        // look these buttons have always had.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine, Qt::FlatCap));
        const qreal right = width() - 1, bottom = height() - 1;
        painter.drawLine(QPointF(0, 0), QPointF(right, 0));
        painter.drawLine(QPointF(right, 0), QPointF(right, bottom));
        painter.drawLine(QPointF(0, bottom), QPointF(right, bottom));
        painter.drawLine(QPointF(0, 0), QPointF(0, bottom));
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    QRect text_rect = rect() - padding;
    if (isDown())
        text_rect.translate(1, 1);
    painter.setPen(Qt::white);
    painter.drawText(text_rect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

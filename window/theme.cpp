#include "window/theme.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace theme {

QFont font(int points, QFont::Weight weight, bool italic)
{
    // A family the system lacks is looked for again among its stand-ins for each new style,
    // a millisecond each at start: the family that stands in is asked for by its own name.
    static const QString family = QFontInfo(QFont(QStringLiteral("Segoe UI"))).family();
    return QFont(family, points, weight, italic);
}

int character_width(const QFont &font, int characters)
{
    return QFontMetrics(font).horizontalAdvance(u'0') * characters;
}

void set_colour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel *make_label(const QString &text, const QColor &colour, const QFont &font)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    set_colour(label, QPalette::WindowText, colour);
    return label;
}

QPushButton *make_button(const QString &text, const QColor &colour, int padding_x, int padding_y)
{
    // The border keeps the button's colour until it has the keyboard focus; a press shifts
    // the text by a pixel, as a sunken button does.
    auto *button = new QPushButton(text);
    button->setFont(font(9));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; border: 1px solid %1;"
                       " padding: %2px %3px; }"
                       "QPushButton:focus { border: 1px dotted white; }"
                       "QPushButton:pressed { padding: %4px %5px %6px %7px; }")
            .arg(colour.name())
            .arg(padding_y)
            .arg(padding_x)
            .arg(padding_y + 1)
            .arg(padding_x - 1)
            .arg(padding_y - 1)
            .arg(padding_x + 1));
    return button;
}

} // namespace theme

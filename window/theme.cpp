#include "window/theme.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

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

} // namespace theme

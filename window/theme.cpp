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
    // Starts from the widget's present palette, so that the other roles keep their colours.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QPalette menu_palette()
{
    QPalette palette;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, list);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, name);
        palette.setColor(QPalette::Disabled, role, date);
    }
    palette.setColor(QPalette::Highlight, selected_row);
    palette.setColor(QPalette::HighlightedText, hovered_name);
    // The separators and the check boxes' frames.
    palette.setColor(QPalette::Light, indicator);
    palette.setColor(QPalette::Mid, indicator);
    palette.setColor(QPalette::Dark, list_border);
    palette.setColor(QPalette::Shadow, list_border);
    return palette;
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

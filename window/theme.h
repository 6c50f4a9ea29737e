#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QLabel;
class QWidget;

// The window's looks in one place: its colours, its fonts, and the few kinds of widget it
// makes with them.
namespace theme {

inline const QColor window{0x1e, 0x1e, 0x1e};
inline const QColor heading{Qt::white};
inline const QColor date{0x88, 0x88, 0x88};
inline const QColor list{0x2a, 0x2a, 0x2a};
inline const QColor list_border{Qt::black};
inline const QColor selected_row{0x3d, 0x5a, 0x80};
inline const QColor name{0xdd, 0xdd, 0xdd};
inline const QColor hovered_name{Qt::white};
inline const QColor indicator{0x44, 0x44, 0x44};
inline const QColor progress_text{0xaa, 0xaa, 0xaa};
inline const QColor progress_trough{0x33, 0x33, 0x33};
inline const QColor progress_fill{0x51, 0xcf, 0x66};
inline const QColor selection_caption{0x88, 0x88, 0x88};
inline const QColor selection{0x4a, 0x9e, 0xff};
inline const QColor move_button{0x55, 0x55, 0x55};
inline const QColor add_button{0x4a, 0x9e, 0xff};
inline const QColor remove_button{0xff, 0x6b, 0x6b};
inline const QColor clear_button{0xf0, 0xa5, 0x00};
inline const QColor end_of_day_button{0x51, 0xcf, 0x66};

// Every font is of one family, "Segoe UI" where installed.
QFont font(int points, QFont::Weight weight = QFont::Normal, bool italic = false);

// The width of `characters` digits zero in `font`: how text widgets are measured.
int character_width(const QFont &font, int characters);

void set_colour(QWidget *widget, QPalette::ColorRole role, const QColor &colour);

// The colours of a right-button menu: a menu is a window of its own, and would take the
// desktop's light colours over the window's dark ones.
QPalette menu_palette();

// A plain-text label.
QLabel *make_label(const QString &text, const QColor &colour, const QFont &font);

} // namespace theme

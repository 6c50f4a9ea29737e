#include "window/task_row.h"

#include "window/theme.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <optional>

namespace {

// In a check box's text a single '&' marks a shortcut; a task name means it literally.
QString literal_button_text(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

// Whether `font` itself draws every character of `name` on one line: the height of such a
// name is known without laying it out; another font standing in (for an emoji, say) may be
// taller.
bool drawn_by(const QRawFont &font, const QString &name)
{
    for (const char32_t character : name.toUcs4()) {
        if (character < U' ' || !font.supportsCharacter(character))
            return false;
    }
    return true;
}

// The width of `name`, which `font` draws whole, from its characters' advances alone,
// unshaped; none where shaping may do more than kern and join letters: a character of a
// script whose letters change their form.
std::optional<qreal> unshaped_width(const QRawFont &font, const QString &name)
{
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x300; }))
        return std::nullopt;
    qreal width = 0;
    for (const QPointF &advance : font.advancesForGlyphIndexes(font.glyphIndexesForString(name)))
        width += advance.x();
    return width;
}

// Whether the box's edge cuts `name` off. Shaping each name to measure it took much of the
// making of a long list: where the list's font draws the name whole and its unshaped width
// lies farther from the edge than kerning and rounding can move it (measured: at most 1.2
// pixels a character), that decides.
bool cut_off(const QString &name, bool drawn_whole, const TaskRow::Metrics &metrics,
             const QFontMetrics &shaped)
{
    if (const std::optional<qreal> width =
            drawn_whole ? unshaped_width(metrics.font, name) : std::nullopt) {
        const qreal slack = 2.0 * name.size();
        if (*width + slack < metrics.name_room)
            return false;
        if (*width - slack > metrics.name_room)
            return true;
    }
    return shaped.horizontalAdvance(name) > metrics.name_room;
}

} // namespace

TaskRow::Metrics TaskRow::metrics_for(QWidget *list)
{
    QCheckBox sample(QStringLiteral("Tally"), list);
    const int width = theme::character_width(list->font(), 34);
    const int height = sample.sizeHint().height();
    QStyleOptionButton option;
    option.initFrom(&sample);
    option.rect = QRect(0, 0, width, height);
    return {width, height,
            sample.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &sample).width(),
            QRawFont::fromFont(list->font())};
}

TaskRow::TaskRow(const QString &name, bool done, bool selected, const Metrics &metrics,
                 QWidget *parent)
    : QCheckBox(parent)
    , list_metrics(metrics)
    , check_height(metrics.check_height)
{
    // The list's colour, inherited, where a button has its own; and no layout: it costs much
    // on a long list.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true); // the name lights up on the box alone, not in the margins
    connect(this, &QCheckBox::toggled, this, &TaskRow::toggled_elsewhere);
    show_task(name, done, selected);
}

QSize TaskRow::sizeHint() const
{
    return QSize(list_metrics.check_width, check_height).grownBy(margins);
}

QSize TaskRow::minimumSizeHint() const
{
    return sizeHint();
}

void TaskRow::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = box();
    option.state.setFlag(QStyle::State_MouseOver, is_hovered);
    painter.drawControl(QStyle::CE_CheckBox, option);
}

void TaskRow::show_task(const QString &name, bool done, bool selected)
{
    if (name != task) {
        task = name;
        setText(literal_button_text(name));
        const bool drawn_whole = drawn_by(list_metrics.font, name);
        check_height = drawn_whole ? list_metrics.check_height : QCheckBox::sizeHint().height();
        name_cut_off = cut_off(name, drawn_whole, list_metrics, fontMetrics());
        show_tooltip();
    }
    set_done(done);
    set_selected(selected);
}

void TaskRow::set_note(const QString &text)
{
    if (text == note)
        return;
    note = text;
    setAccessibleDescription(note);
    show_tooltip();
}

void TaskRow::show_tooltip()
{
    // A name cut off at the box's edge can be read whole where the pointer rests on it.
    QStringList lines;
    if (name_cut_off)
        lines.append(task);
    if (!note.isEmpty())
        lines.append(note);
    setToolTip(lines.join(u'\n'));
}

void TaskRow::set_done(bool done)
{
    if (done == is_done)
        return;
    is_done = done;
    const QSignalBlocker own_change(this); // not a toggle by someone else
    setChecked(done);
}

void TaskRow::set_selected(bool selected)
{
    if (selected == is_selected)
        return;
    is_selected = selected;
    show_colours();
}

void TaskRow::set_hovered(bool hovered)
{
    if (hovered == is_hovered)
        return;
    is_hovered = hovered;
    show_colours();
}

void TaskRow::show_colours()
{
    QPalette colours; // the list's, but for what this row shows
    if (is_selected)
        colours.setColor(QPalette::Window, theme::selected_row);
    if (is_hovered)
        colours.setColor(QPalette::WindowText, theme::hovered_name);
    setPalette(colours);
}

void TaskRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    emit select_requested(task);
    // On the box a press only selects: the box's own toggling never runs. Beside it the press
    // is not consumed, so that the list below may handle it too.
    event->setAccepted(box().contains(event->position().toPoint()));
}

void TaskRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Beside the box a double click counts as two presses.
    if (event->button() != Qt::LeftButton || !box().contains(event->position().toPoint())) {
        mousePressEvent(event);
        return;
    }
    emit flip_requested(task);
}

void TaskRow::enterEvent(QEnterEvent *event)
{
    set_hovered(box().contains(event->position().toPoint()));
    QCheckBox::enterEvent(event);
}

void TaskRow::mouseMoveEvent(QMouseEvent *event)
{
    set_hovered(box().contains(event->position().toPoint()));
    QCheckBox::mouseMoveEvent(event);
}

void TaskRow::leaveEvent(QEvent *event)
{
    set_hovered(false);
    QCheckBox::leaveEvent(event);
}

void TaskRow::toggled_elsewhere(bool checked)
{
    {
        const QSignalBlocker undo(this);
        setChecked(!checked);
    }
    emit flip_requested(task);
}

#include "window/task_row.h"

#include "window/theme.h"

#include <QCheckBox>
#include <QEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>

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
    : QWidget(parent)
    , check(new QCheckBox(this))
    , list_metrics(metrics)
    , check_height(metrics.check_height)
{
    // The list's colour, inherited, and no layout of its own: each costs much on a long list.
    setAutoFillBackground(true);
    check->setFixedWidth(metrics.check_width);
    check->setFocusPolicy(Qt::NoFocus);
    check->installEventFilter(this);
    connect(check, &QCheckBox::toggled, this, &TaskRow::toggled_elsewhere);
    show_task(name, done, selected);
}

QSize TaskRow::sizeHint() const
{
    return QSize(check->width(), check_height).grownBy(margins);
}

QSize TaskRow::minimumSizeHint() const
{
    return sizeHint();
}

void TaskRow::resizeEvent(QResizeEvent *)
{
    const QRect room = rect().marginsRemoved(margins);
    check->setGeometry(QStyle::alignedRect(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter,
                                           QSize(check->width(), room.height()), room));
}

void TaskRow::show_task(const QString &name, bool done, bool selected)
{
    if (name != task) {
        task = name;
        check->setText(literal_button_text(name));
        const bool drawn_whole = drawn_by(list_metrics.font, name);
        check_height = drawn_whole ? list_metrics.check_height : check->sizeHint().height();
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
    check->setAccessibleDescription(note);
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
    check->setToolTip(lines.join(u'\n'));
}

void TaskRow::set_done(bool done)
{
    if (done == is_done)
        return;
    is_done = done;
    const QSignalBlocker own_change(check); // not a toggle by someone else
    check->setChecked(done);
}

void TaskRow::set_selected(bool selected)
{
    if (selected == is_selected)
        return;
    is_selected = selected;
    if (selected)
        theme::set_colour(this, QPalette::Window, theme::selected_row);
    else
        setPalette(QPalette()); // the list's again
}

bool TaskRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != check)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        // A press only selects and a double click flips; the box's own toggling never runs.
        if (event->type() == QEvent::MouseButtonPress)
            emit select_requested(task);
        else
            emit flip_requested(task);
        return true;
    case QEvent::Enter:
        theme::set_colour(check, QPalette::WindowText, theme::hovered_name);
        return false;
    case QEvent::Leave:
        theme::set_colour(check, QPalette::WindowText, theme::name);
        return false;
    default:
        return false;
    }
}

void TaskRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit select_requested(task);
    event->ignore(); // not consumed: the list below may handle it too
}

void TaskRow::toggled_elsewhere(bool checked)
{
    {
        const QSignalBlocker undo(check);
        check->setChecked(!checked);
    }
    emit flip_requested(task);
}

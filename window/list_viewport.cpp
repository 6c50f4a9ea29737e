/*
 * Scrolls a container of rows by moving it up and down inside the viewport, with an outside scroll
 * bar kept in step. The wheel, the bar, resizes and callers' requests reach the offset through
 * set_view_top, which limits it, moves the container and then writes the result back to the bar.
 */
#include "window/list_viewport.h"

#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

ListViewport::ListViewport(QScrollBar *bar, QWidget *parent)
    : QWidget(parent)
    , inner(new QWidget(this))
    , scroll_bar(bar)
{
    inner->move(0, 0);
    inner->installEventFilter(this);
    connect(scroll_bar, &QScrollBar::valueChanged, this, &ListViewport::set_view_top);
}

double ListViewport::top_fraction() const
{
    const int height = region_height();
    if (height <= 0)
        return 0.0;
    return std::max(0.0, static_cast<double>(top) / height);
}

void ListViewport::move_to_fraction(double fraction)
{
    // Adding 0.5 before the floor rounds to the nearest pixel; set_view_top then limits the
    // result.
    set_view_top(static_cast<int>(std::floor(fraction * region_height() + 0.5)));
}

void ListViewport::ensure_visible(const QWidget *child)
{
    if (region_height() <= height())
        return;
    const int view_top = std::max(0, top);
    const int child_top = child->y();
    const int child_bottom = child_top + child->height();
    if (child_top >= view_top && child_bottom <= view_top + height())
        return;
    set_view_top(child_top < view_top ? child_top : child_bottom - height());
}

bool ListViewport::eventFilter(QObject *watched, QEvent *event)
{
    // The region follows the container's size.
    if (watched == inner && event->type() == QEvent::Resize)
        set_view_top(top);
    return QWidget::eventFilter(watched, event);
}

void ListViewport::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    set_view_top(top);
}

void ListViewport::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // Over the rows and the margins between them the wheel does nothing; only the
    // uncovered part of the viewport scrolls. Events from the rows arrive here too.
    if (inner->geometry().contains(event->position().toPoint()))
        return;
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return; // a sideways turn: there is no horizontal scrolling
    const int unit = height() / 10;
    set_view_top(delta > 0 ? top - unit : top + unit);
}

void ListViewport::set_view_top(int new_top)
{
    const int room = region_height() - height();
    // When the contents fit, room is negative: 60 pixels of rows in a viewport of 100 give -40, so
    // top may lie from -40 to 0, and -40 puts the rows against the bottom edge. The min and max
    // keep the bounds in the order std::clamp needs.
    top = std::clamp(new_top, std::min(0, room), std::max(0, room));
    inner->move(0, -top);

    // Unblocked, the bar's valueChanged would call back in here with its own value, which is never
    // below 0, and undo a negative top.
    const QSignalBlocker blocker(scroll_bar);
    scroll_bar->setRange(0, std::max(0, room));
    scroll_bar->setPageStep(height());
    scroll_bar->setSingleStep(height() / 10);
    scroll_bar->setValue(std::max(0, top));
}

int ListViewport::region_height() const
{
    return inner->height();
}

#pragma once

// Mouse input delivered through the window as the window system delivers it, so that Qt
// itself finds the widget under the pointer and decides what is a double click.

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

class Pointer {
public:
    void press(QWidget *widget, QPoint pos = {})
    {
        next_gesture();
        send(widget, pos, QEvent::MouseButtonPress);
    }
    void release(QWidget *widget, QPoint pos = {})
    {
        send(widget, pos, QEvent::MouseButtonRelease);
    }

    void click(QWidget *widget, QPoint pos = {})
    {
        press(widget, pos);
        release(widget, pos);
    }

    // The pointer moved there with no button held.
    void move(QWidget *widget, QPoint pos = {}) { send(widget, pos, QEvent::MouseMove); }

    // Two clicks in quick succession. Timers that the first press starts run before the
    // second press arrives, as they do for a person's double click.
    void double_click(QWidget *widget, QPoint pos = {})
    {
        next_gesture();
        const QPoint at_window = window_pos(widget, pos);
        QWindow *window = widget->window()->windowHandle();
        send_to_window(window, at_window, QEvent::MouseButtonPress);
        send_to_window(window, at_window, QEvent::MouseButtonRelease);
        QTest::qWait(30);
        send_to_window(window, at_window, QEvent::MouseButtonPress);
        send_to_window(window, at_window, QEvent::MouseButtonRelease);
    }

    // One wheel event at a point of `widget`, delivered to the widget under it.
    static void wheel(QWidget *widget, QPoint pos, int delta)
    {
        QWidget *top = widget->window();
        const QPoint at_top = widget->mapTo(top, pos);
        QWidget *target = top->childAt(at_top);
        if (!target)
            target = top;
        const QPointF local = target->mapFrom(top, at_top);
        QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

private:
    // A person's next click comes after the window has caught up with what went before.
    static void next_gesture()
    {
        QApplication::processEvents();
        timestamp += 5000;
    }

    static QPoint window_pos(QWidget *widget, QPoint pos)
    {
        if (pos.isNull())
            pos = widget->rect().center();
        return widget->mapTo(widget->window(), pos);
    }

    static void send(QWidget *widget, QPoint pos, QEvent::Type type)
    {
        send_to_window(widget->window()->windowHandle(), window_pos(widget, pos), type);
    }

    static void send_to_window(QWindow *window, QPoint pos, QEvent::Type type)
    {
        timestamp += 5;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        qt_handleMouseEvent(window, pos, window->mapToGlobal(pos), held, button, type,
                            Qt::NoModifier, timestamp);
        QApplication::processEvents();
    }

    // Shared by every pointer, so that time never runs backwards between tests.
    static inline int timestamp = 1000000;
};

#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Delivers one mouse event to a widget as the window system would, with the buttons held
// after it. Unlike QTest's helpers it moves the mouse with no button held as well.
inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint position,
                      Qt::MouseButton button = Qt::NoButton, Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent event(type, QPointF(position), QPointF(widget->mapToGlobal(position)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void LeftPress(QWidget* w, QPoint p)
{
    SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
inline void LeftDrag(QWidget* w, QPoint p)
{
    SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
inline void Hover(QWidget* w, QPoint p)
{
    SendMouse(w, QEvent::MouseMove, p);
}
inline void LeftRelease(QWidget* w, QPoint p)
{
    SendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}
inline void LeftDoubleClick(QWidget* w, QPoint p)
{
    SendMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
}
inline void RightPress(QWidget* w, QPoint p, Qt::MouseButtons alsoHeld = Qt::NoButton)
{
    SendMouse(w, QEvent::MouseButtonPress, p, Qt::RightButton, alsoHeld | Qt::RightButton);
}
inline void RightRelease(QWidget* w, QPoint p, Qt::MouseButtons stillHeld = Qt::NoButton)
{
    SendMouse(w, QEvent::MouseButtonRelease, p, Qt::RightButton, stillHeld);
}

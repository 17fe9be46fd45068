#pragma once

#include <QEvent>

// Code of the request a later copy of the program sends to the running one: show the window.
inline constexpr int NOTIFY_SHOW = 99;

// The event that carries a request code to the main window.
class NotifyEvent : public QEvent {
public:
    explicit NotifyEvent(int code);
    int code() const { return code_; }
    static QEvent::Type eventType();

private:
    int code_;
};

#pragma once

#include <QEvent>

class QObject;

// Codes carried by the application notification.
inline constexpr int NOTIFY_NO_RESULT = 1;   // a decode found nothing or failed
inline constexpr int NOTIFY_RESULTS = 2;     // DecodeResultArea holds results to show
inline constexpr int NOTIFY_FRAME_SAVED = 3; // a camera frame was written to ph.bmp
inline constexpr int NOTIFY_SHOW = 99;       // a second instance asks to show the window

// The event that carries one notification code. Posted, never sent, so that it is queued
// behind what the receiving thread already has to do.
class NotifyEvent : public QEvent {
public:
    explicit NotifyEvent(int code);
    int code() const { return code_; }
    static QEvent::Type eventType();

private:
    int code_;
};

// The object that receives decode notifications (the decode page). Null clears it.
void SetNotifyTarget(QObject* target);

// Posts a notification to the registered target. Safe from any thread; does nothing when no
// target is registered.
void PostNotify(int code);

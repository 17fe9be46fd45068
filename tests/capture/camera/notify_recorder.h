#pragma once

#include "platform/notify.h"

#include <QEvent>
#include <QObject>

#include <vector>

// Registers itself as the notification target and records the codes it receives, in order.
class NotifyRecorder : public QObject {
public:
    NotifyRecorder() { SetNotifyTarget(this); }
    ~NotifyRecorder() override { SetNotifyTarget(nullptr); }

    std::vector<int> codes;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == NotifyEvent::eventType()) {
            codes.push_back(static_cast<NotifyEvent*>(event)->code());
            return true;
        }
        return QObject::event(event);
    }
};

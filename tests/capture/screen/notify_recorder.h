#pragma once

#include "platform/notify.h"

#include <QCoreApplication>
#include <QObject>
#include <QVector>

// Stands in for the decode page as the target of decode notifications and keeps their codes.
class NotifyRecorder : public QObject {
public:
    NotifyRecorder() { SetNotifyTarget(this); }
    ~NotifyRecorder() override { SetNotifyTarget(nullptr); }

    // The codes posted so far, once the queue has been delivered.
    QVector<int> codes()
    {
        QCoreApplication::sendPostedEvents(this);
        return codes_;
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == NotifyEvent::eventType()) {
            codes_.append(static_cast<NotifyEvent*>(event)->code());
            return true;
        }
        return QObject::event(event);
    }

private:
    QVector<int> codes_;
};

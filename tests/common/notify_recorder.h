#pragma once

#include "platform/notify.h"

#include <QCoreApplication>
#include <QObject>
#include <QVector>

// Stands in for the decode page as the target of notifications while it lives, and keeps the
// codes it receives, in order.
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

    // The codes delivered so far, without delivering the queue.
    const QVector<int>& delivered() const { return codes_; }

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

#pragma once

#include "decode/decode_frame.h"
#include "platform/notify.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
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

// The texts of the last decode's results, sorted (the order symbols are found in may vary).
inline QStringList DecodedTexts()
{
    const DecodeResultSnapshot results = ReadDecodeResults();
    QStringList texts;
    for (int i = 0; i < results.count; ++i)
        texts << QString::fromLatin1(results.records[i].data, results.records[i].dataLength);
    texts.sort();
    return texts;
}

#include "notify.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

namespace {

QMutex targetMutex;
QPointer<QObject> target;

} // namespace

NotifyEvent::NotifyEvent(int code) : QEvent(eventType()), code_(code) {}

QEvent::Type NotifyEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void SetNotifyTarget(QObject* newTarget)
{
    QMutexLocker lock(&targetMutex);
    target = newTarget;
}

void PostNotify(int code)
{
    QMutexLocker lock(&targetMutex);
    if (target)
        QCoreApplication::postEvent(target.data(), new NotifyEvent(code));
}

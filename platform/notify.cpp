/*
 * Registers one event type with Qt on first use and gives it to each NotifyEvent.
 */
#include "notify.h"

NotifyEvent::NotifyEvent(int code) : QEvent(eventType()), code_(code) {}

QEvent::Type NotifyEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

#pragma once

#include <QString>

#include <functional>

class QWidget;

enum class MessageIcon { Error, Information };

// Shows a modal message box with the window title as caption and an OK button only.
// Lower layers never call this; only pages talk to the user.
void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon);

// Where messages go instead of a real box, so tests can record them. An empty sink restores
// the real message box.
using MessageSink = std::function<void(QWidget* parent, const QString& text, MessageIcon icon)>;
void SetMessageSink(MessageSink sink);

#pragma once

#include <QString>

#include <functional>

// Asks the desktop to open a target (a web address or a mailto: address) with the user's
// preferred program. The result is not examined: a target that cannot be opened does nothing.
void OpenWithDesktop(const QString& target);

// Where open requests go instead of the desktop, so tests can record them. Empty restores it.
using DesktopOpenSink = std::function<void(const QString& target)>;
void SetDesktopOpenSink(DesktopOpenSink sink);

/*
 * Passes each target to the installed sink if one is set, and otherwise to QDesktopServices as a
 * URL.
 */
#include "desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

DesktopOpenSink& OpenSink()
{
    static DesktopOpenSink sink;
    return sink;
}

} // namespace

void OpenWithDesktop(const QString& target)
{
    if (OpenSink()) {
        OpenSink()(target);
        return;
    }
    QDesktopServices::openUrl(QUrl(target));
}

void SetDesktopOpenSink(DesktopOpenSink sink)
{
    OpenSink() = std::move(sink);
}

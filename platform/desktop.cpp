#include "desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

DesktopOpenSink& Sink()
{
    static DesktopOpenSink sink;
    return sink;
}

} // namespace

void OpenWithDesktop(const QString& target)
{
    if (Sink()) {
        Sink()(target);
        return;
    }
    QDesktopServices::openUrl(QUrl(target));
}

void SetDesktopOpenSink(DesktopOpenSink sink)
{
    Sink() = std::move(sink);
}

#pragma once

#include "capture/screen/screen_cap_dlg.h"

#include <QApplication>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

// Drives the capture overlay of a flow that runs it modally, with real input from xdotool.

inline bool Xdo(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

inline CScreenCapDlg* VisibleOverlay()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* overlay = qobject_cast<CScreenCapDlg*>(widget); overlay && overlay->isVisible())
            return overlay;
    }
    return nullptr;
}

// Runs script on the overlay as soon as it is on the screen, then closes the overlay if the
// script did not.
inline void WhenOverlayShows(std::function<void(CScreenCapDlg&)> script)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, script] {
        CScreenCapDlg* overlay = VisibleOverlay();
        if (!overlay)
            return;
        poll->stop();
        poll->deleteLater();
        if (QTest::qWaitForWindowExposed(overlay))
            script(*overlay);
        // A script that failed half-way must not leave the modal overlay running.
        if (overlay->isVisible())
            overlay->reject();
    });
    poll->start();
}

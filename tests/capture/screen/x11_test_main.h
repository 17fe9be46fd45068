#pragma once

#include <QApplication>
#include <QTest>

// Runs a QtTest class with real windows on the test's own X server (tests/xvfb_session.sh), as an
// X11 desktop (the screen is taken through the X server, not through a portal), whatever the
// environment says.
template <typename Test> int RunOnX11Desktop(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

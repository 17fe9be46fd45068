// The screen taken through the screenshot portal, against a portal of our own on the private
// session bus that dbus-run-session gives this test: the picture, the request's answers and a
// missing portal, through the grabber and through the whole screenshot decode.

#include "capture/handoff/decode_frame.h"
#include "capture/screen/desktop_screen_grabber.h"
#include "capture/screen/portal_screen_grabber.h"
#include "capture/screen/screen_cap_dlg.h"
#include "capture/screen/screenshot_flow.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "tests/capture/screen/fake_screenshot_page.h"
#include "tests/capture/screen/mouse_input.h"
#include "tests/common/notify_recorder.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString PortalName = QStringLiteral("org.freedesktop.portal.Desktop");
// Qt's logical coordinates, used unscaled for the mouse events; DesktopPicture multiplies them, so
// at 1.5 the codes are drawn from pixel (300, 225).
const QPoint CodesAt(200, 150); // in the screen's coordinates

// The whole screen as a portal would picture it at the given scale: white, with the two codes.
QImage DesktopPicture(qreal scale)
{
    const QSize size = QGuiApplication::primaryScreen()->geometry().size() * scale;
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const QImage codes(QStringLiteral(QRTOOL_FIXTURES_DIR "/qr-modes/two_plain.png"));
    painter.drawImage(QRectF(CodesAt * scale, codes.size() * scale), codes);
    return picture;
}

} // namespace

// Each test function, and each data row, runs between init() and cleanup(), so it starts with no
// cs.bmp, no recorded messages and no portal process. Tests that need a portal start one
// themselves in the mode they examine.
class PortalScreenGrabberTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Only ever the private bus: the real desktop's portal must not be asked.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"),
                 "run under dbus-run-session");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(dir.isValid());
        // The sink stands in for message boxes, which would wait for a user. It appends to both
        // lists, so messages[i] and icons[i] belong to the same message.
        SetMessageSink([this](QWidget*, const QString& text, MessageIcon icon) {
            messages << text;
            icons << icon;
        });
    }
    void init()
    {
        SetAppDir(dir.path());
        QFile::remove(CsBmp());
        messages.clear();
        icons.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    // Runs after a failed test as well, so neither a portal nor a desktop name set by one row
    // reaches the next.
    void cleanup()
    {
        StopPortal();
        qunsetenv("XDG_SESSION_TYPE");
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    // The sink holds this object's pointer, so it is taken out before the object goes.
    void cleanupTestCase() { SetMessageSink({}); }

    void pictureIsTakenAndItsFileRemoved_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }
    void pictureIsTakenAndItsFileRemoved()
    {
        QFETCH(qreal, scale);
        const QImage desktop = DesktopPicture(scale);
        // The portal copies desktop.png to screenshot.png in the same directory. The copy is the
        // file the grabber is expected to remove.
        StartPortal({QStringLiteral("taken"), SavePicture(desktop), dir.path()});
        PortalScreenGrabber grabber;
        QElapsedTimer clock;
        clock.start();
        const QImage screen = grabber.GrabPrimaryScreen();
        qInfo("the portal's picture came in %lld ms", clock.elapsed());
        QCOMPARE(grabber.lastOutcome(), PortalScreenGrabber::Outcome::Taken);
        QVERIFY(grabber.FailureText().isEmpty());
        // Full resolution, with the screen's scale as its ratio to Qt's coordinates.
        QCOMPARE(screen.size(), desktop.size());
        QCOMPARE(screen.devicePixelRatio(), scale);
        // QCOMPARE on images looks at their device pixel ratios too, and the picture drawn here
        // has ratio 1, so the comparison uses a copy set back to 1.
        QImage plain = screen;
        plain.setDevicePixelRatio(1.0);
        QCOMPARE(plain, desktop);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("screenshot.png"))));
    }

    void waylandSessionDecodesThroughThePortal()
    {
        // A scaled screen, so the selection must reach cs.bmp in the picture's own pixels.
        constexpr qreal scale = 1.5;
        StartPortal({QStringLiteral("taken"), SavePicture(DesktopPicture(scale)), dir.path()});
        qputenv("XDG_SESSION_TYPE", "wayland");
        DesktopScreenGrabber desktop;
        FakeScreenshotPage page;
        NotifyRecorder recorder;
        TrackRect selection;
        QElapsedTimer clock;
        ScreenshotHooks hooks;
        hooks.wait = [](int) {};
        // Takes the place of the modal run: the events are delivered directly and the hook returns
        // once the double click is handled. The clock is captured by reference and started before
        // the flow.
        hooks.runOverlay = [&selection, &clock](CScreenCapDlg& overlay) {
            overlay.show();
            qInfo("overlay shown %lld ms after the start, besides the wait for the window to hide",
                  clock.elapsed());
            LeftPress(&overlay, CodesAt - QPoint(14, 14));
            LeftDrag(&overlay, CodesAt + QPoint(242, 126));
            LeftRelease(&overlay, CodesAt + QPoint(242, 126));
            // Read before the double click at (300, 200), which lies inside the selection and
            // finishes it.
            selection = overlay.tracker().rect;
            LeftDoubleClick(&overlay, CodesAt + QPoint(100, 50));
        };
        clock.start();
        const QImage region = RunScreenshotDecode(page, desktop, hooks);

        QVERIFY(messages.isEmpty());
        QVERIFY(!region.isNull());
        // Left, top, right and bottom. The drag goes from (186, 136) to (442, 276), and the
        // selection is expected to begin 4 pixels inside the point pressed.
        QCOMPARE(selection, (TrackRect{190, 140, 442, 276}));
        QFile file(CsBmp());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A BMP has 54 bytes of headers, then 4 bytes per pixel at 32 bits, with no row padding.
        // The selection's 252 x 136 becomes 378 x 204 pixels, so the file is 308502 bytes.
        QCOMPARE(file.size(), 54 + 4 * 378 * 204); // 252 x 136 at 1.5
        QCOMPARE(page.shown, QList<QSize>{QSize(378, 204)});
        QCOMPARE(recorder.codes(), QVector<int>{NOTIFY_RESULTS});
        QCOMPARE(ReadDecodeResults().count, 2);
    }

    void noPictureShowsWhyAndTouchesNothing_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<QStringList>("saysNot");
        const QString refused = QStringLiteral("桌面拒绝了截图请求");
        const QString checkService = QStringLiteral("请确认截图服务");
        // Taken from the grabber's own constant, so the rows follow a change of the command.
        const QString reset = QString::fromLatin1(GnomeResetCommand);
        // An answer of 1 is the user's cancel for this request only, so no command to reset a
        // stored choice may be offered.
        QTest::newRow("cancelled (1)") << "refused"
                                       << "sway" << QStringList{refused} << QStringList{reset};
        QTest::newRow("denied on GNOME (2)")
            << "denied"
            << "GNOME" << QStringList{refused, QStringLiteral("GNOME 会记住"), reset}
            << QStringList{checkService};
        // XDG_CURRENT_DESKTOP is a colon-separated list, so GNOME must be recognised when it is
        // not the first entry.
        QTest::newRow("denied on ubuntu:GNOME (2)")
            << "denied"
            << "ubuntu:GNOME" << QStringList{refused, reset} << QStringList{};
        QTest::newRow("denied elsewhere (2)")
            << "denied"
            << "KDE" << QStringList{refused} << QStringList{reset};
        // A failed call is not a refusal: the text must point to the service and not say that the
        // desktop refused.
        QTest::newRow("broken portal")
            << "broken"
            << "GNOME" << QStringList{QStringLiteral("没有给出屏幕图像"), checkService}
            << QStringList{refused};
        QTest::newRow("file gone")
            << "gone"
            << "GNOME" << QStringList{QStringLiteral("没有给出屏幕图像"), checkService}
            << QStringList{refused};
        // The 0.5 seconds in the text are the 500 ms given to the grabber in the test below;
        // change the two together.
        QTest::newRow("no answer")
            << "silent"
            << "GNOME"
            << QStringList{QStringLiteral("权限对话框"), QStringLiteral("0.5 秒内"), checkService}
            << QStringList{refused};
        // An empty mode starts no portal, so the name has no owner on the bus.
        QTest::newRow("no portal")
            << ""
            << "GNOME" << QStringList{QStringLiteral("xdg-desktop-portal-gnome")}
            << QStringList{refused};
    }
    void noPictureShowsWhyAndTouchesNothing()
    {
        QFETCH(QString, mode);
        QFETCH(QString, desktop);
        QFETCH(QStringList, says);
        QFETCH(QStringList, saysNot);
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        QVERIFY(WriteEarlierCapture(CsBmp()));
        if (!mode.isEmpty())
            StartPortal({mode});
        // The short limit keeps the row with the silent portal quick.
        PortalScreenGrabber portal(500);
        FakeScreenshotPage page;
        NotifyRecorder recorder;
        bool overlayRan = false;
        ScreenshotHooks hooks;
        hooks.wait = [](int) {};
        hooks.runOverlay = [&overlayRan](CScreenCapDlg&) { overlayRan = true; };
        const QImage region = RunScreenshotDecode(page, portal, hooks);

        // A failed QCOMPARE leaves the test, so messages[0] and icons[0] below are read only when
        // they exist.
        QCOMPARE(messages.size(), 1);
        for (const QString& part : says)
            QVERIFY2(messages[0].contains(part), qPrintable(messages[0]));
        for (const QString& part : saysNot)
            QVERIFY2(!messages[0].contains(part), qPrintable(messages[0]));
        QCOMPARE(icons[0], MessageIcon::Error);
        QVERIFY(!overlayRan);
        // The page's window was shown at the start, and the flow must bring it back after a failed
        // grab.
        QVERIFY(page.window.isVisible());
        QVERIFY(region.isNull());
        QVERIFY(page.shown.isEmpty());
        QVERIFY(recorder.codes().isEmpty());
        // The text init() put there.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(HoldsEarlierCapture(CsBmp()));
    }

private:
    QString CsBmp() const { return dir.filePath(QStringLiteral("cs.bmp")); }

    QString SavePicture(const QImage& picture) const
    {
        const QString path = dir.filePath(QStringLiteral("desktop.png"));
        // QVERIFY returns without a value and cannot be used in a function that returns one, so a
        // failed save aborts the run.
        if (!picture.save(path))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Starts the fake portal and waits until it owns the portal's name.
    void StartPortal(const QStringList& args)
    {
        portal = std::make_unique<QProcess>();
        // Standard error goes to the test's log, while standard output stays readable for the
        // "ready" line.
        portal->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        portal->start(QStringLiteral(FAKE_PORTAL_PROGRAM), args);
        QVERIFY(portal->waitForStarted());
        // Also ends when the process has exited, as it does if it cannot take the name; the
        // comparison below then fails without the full wait.
        QTRY_VERIFY(portal->canReadLine() || portal->state() == QProcess::NotRunning);
        QCOMPARE(portal->readLine(), QByteArray("ready\n"));
    }
    void StopPortal()
    {
        // Rows without a portal come here from cleanup() too.
        if (!portal)
            return;
        portal->terminate();
        portal->waitForFinished();
        portal.reset();
        // The bus drops the name once it notices the closed connection, which may be after the
        // process has ended. Without this wait the next test could still find the old owner, and
        // the row without a portal needs none.
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(PortalName));
    }

    // Serves as the application directory for cs.bmp and also holds the portal's source picture
    // and its copy.
    QTemporaryDir dir;
    std::unique_ptr<QProcess> portal;
    QStringList messages;
    QList<MessageIcon> icons;
};

QTEST_MAIN(PortalScreenGrabberTest)
#include "portal_screen_grabber_test.moc"

// The screenshot decode flow with a stand-in page, a frozen test picture and scripted input.

#include "capture/screen/screen_cap_dlg.h"
#include "capture/screen/screen_grabber.h"
#include "capture/screen/screenshot_flow.h"
#include "platform/app_dir.h"
#include "tests/capture/screen/fake_screenshot_page.h"
#include "tests/capture/screen/mouse_input.h"
#include "tests/common/notify_recorder.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Where the test picture puts its two QR codes on the frozen screen.
const QPoint CodesAt(200, 150);

QImage ScreenWithCodes()
{
    // The picture is as large as the primary screen, so the codes' place in it is also their place
    // in overlay coordinates.
    QImage screen(QGuiApplication::primaryScreen()->geometry().size(), QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    painter.drawImage(CodesAt,
                      QImage(QStringLiteral(QRTOOL_FIXTURES_DIR "/qr-modes/two_plain.png")));
    return screen;
}

// Drags a band from press to to, lets go and double-clicks at click.
void SelectAndDoubleClick(CScreenCapDlg& overlay, QPoint press, QPoint to, QPoint click)
{
    // The release repeats the last drag point so that it does not change the band. The click has
    // to fall inside the band, away from its handles.
    LeftPress(&overlay, press);
    LeftDrag(&overlay, to);
    LeftRelease(&overlay, to);
    LeftDoubleClick(&overlay, click);
}

} // namespace

class ScreenshotFlowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        SetAppDir(dir.path());
        // The folder is shared by all tests, so a capture left by the one before is removed. If
        // there is none, remove() just returns false.
        QFile::remove(CsBmp());
        // A known text, so that a test can tell whether the flow touched the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        waits.clear();
        hiddenDuringWait = false;
    }
    void captureIsSavedDecodedAndShown()
    {
        FakeScreenshotPage page;
        NotifyRecorder recorder;
        // The band starts 4 pixels inside the press, so pressing at CodesAt - 14 puts its corner
        // at CodesAt - 10, which is 190, 140. It ends at 442, 276.
        RunScripted(page, [](CScreenCapDlg& overlay) {
            SelectAndDoubleClick(overlay, CodesAt - QPoint(14, 14), CodesAt + QPoint(242, 126),
                                 CodesAt + QPoint(100, 50));
        });
        QCOMPARE(page.disarmed, 1);
        // Exactly one pause was asked for, and the next check shows that the page was already
        // hidden during it.
        QCOMPARE(waits, QList<int>{500});
        QVERIFY(hiddenDuringWait);
        QVERIFY(page.window.isVisible());
        // The selection (CodesAt - 10) to (CodesAt + (242, 126)): 252 x 136 pixels.
        QFile file(CsBmp());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), 54 + 4 * 252 * 136);
        QCOMPARE(page.shown, QList<QSize>{QSize(252, 136)});
        QCOMPARE(recorder.codes(), QVector<int>{NOTIFY_RESULTS});
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(252, 136));
    }

    void cancellingTouchesNothing_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("ESC twice") << true;
        QTest::newRow("right button twice") << false;
    }
    void cancellingTouchesNothing()
    {
        QFETCH(bool, byEscape);
        // A file already in place shows more than an absent one would: cancelling must neither
        // replace nor delete it.
        QVERIFY(WriteEarlierCapture(CsBmp()));
        FakeScreenshotPage page;
        NotifyRecorder recorder;
        const QImage region = RunScripted(page, [byEscape](CScreenCapDlg& overlay) {
            LeftPress(&overlay, {300, 300});
            LeftDrag(&overlay, {400, 400});
            LeftRelease(&overlay, {400, 400});
            // Cancelling takes two goes because a selection exists: one for the selection, one for
            // the overlay itself.
            for (int i = 0; i < 2; ++i) {
                if (byEscape) {
                    QTest::keyClick(&overlay, Qt::Key_Escape);
                } else {
                    RightPress(&overlay, {350, 350});
                    RightRelease(&overlay, {350, 350});
                }
            }
            QVERIFY(!overlay.isVisible());
        });
        // A null image is how the flow reports that nothing was captured.
        QVERIFY(region.isNull());
        QVERIFY(page.window.isVisible());
        QVERIFY(page.shown.isEmpty());
        QVERIFY(recorder.codes().isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(HoldsEarlierCapture(CsBmp()));
    }

    void emptySelectionDoesNotDecodeAnOlderClipboardPicture()
    {
        const QImage older(40, 30, QImage::Format_RGB32);
        // With a picture already on the clipboard, a flow that simply read the clipboard after the
        // overlay closed would decode this one.
        QGuiApplication::clipboard()->setImage(older);
        FakeScreenshotPage page;
        NotifyRecorder recorder;
        const QImage region = RunScripted(page, [](CScreenCapDlg& overlay) {
            // A band of zero width: (304, 104) to (304, 300); its inside is still hit below the
            // corner handles, away from the side handles.
            SelectAndDoubleClick(overlay, {300, 100}, {304, 300}, {304, 150});
        });
        QVERIFY(region.isNull());
        QVERIFY(!QFile::exists(CsBmp()));
        QVERIFY(page.shown.isEmpty());
        QVERIFY(recorder.codes().isEmpty());
    }

    void captureWhoseClipboardPictureVanishedIsTakenFromTheFrozenPicture_data()
    {
        QTest::addColumn<bool>("byText");
        QTest::newRow("text replaced it") << true;
        QTest::newRow("another picture replaced it") << false;
    }
    void captureWhoseClipboardPictureVanishedIsTakenFromTheFrozenPicture()
    {
        // As on Wayland, where the clipboard gives nothing back, or when another program
        // put something else there meanwhile.
        QFETCH(bool, byText);
        FakeScreenshotPage page;
        NotifyRecorder recorder;
        const QImage region = RunScripted(page, [byText](CScreenCapDlg& overlay) {
            SelectAndDoubleClick(overlay, CodesAt - QPoint(14, 14), CodesAt + QPoint(242, 126),
                                 CodesAt + QPoint(100, 50));
            // This still runs inside the overlay hook, so the clipboard has changed before the
            // flow gets control back.
            if (byText)
                QGuiApplication::clipboard()->setText(QStringLiteral("another program"));
            else
                QGuiApplication::clipboard()->setImage(QImage(40, 30, QImage::Format_RGB32));
        });
        // 252 x 136 is the selection's size; the picture put on the clipboard by the second row is
        // 40 x 30 and would show up here.
        QCOMPARE(region.size(), QSize(252, 136));
        QVERIFY(page.window.isVisible());
        QFile file(CsBmp());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), 54 + 4 * 252 * 136);
        QCOMPARE(page.shown, QList<QSize>{QSize(252, 136)});
        QCOMPARE(recorder.codes(), QVector<int>{NOTIFY_RESULTS});
    }

private:
    QString CsBmp() const { return dir.filePath(QStringLiteral("cs.bmp")); }

    // Runs the flow on the screen with codes, the pause replaced with a note of it and the
    // overlay's modal run with the given input.
    QImage RunScripted(FakeScreenshotPage& page, std::function<void(CScreenCapDlg&)> input)
    {
        ScreenshotHooks hooks;
        // Returns at once, so the tests do not sleep. Holding the page by reference is fine
        // because the hooks are used up within this call.
        hooks.wait = [this, &page](int ms) {
            waits << ms;
            // Visibility has to be noted during the pause, as the window is shown again by the
            // time the flow returns.
            hiddenDuringWait = !page.window.isVisible();
        };
        hooks.runOverlay = [input](CScreenCapDlg& overlay) {
            // The overlay is shown without an event loop of its own; the script sends its events
            // directly, and the hook returns when the script ends.
            overlay.show();
            input(overlay);
        };
        ImageScreenGrabber screen(ScreenWithCodes());
        return RunScreenshotDecode(page, screen, hooks);
    }

    QTemporaryDir dir;
    // Both notes are filled by the wait hook and reset in init() before each test.
    QList<int> waits;
    bool hiddenDuringWait = false;
};

QTEST_MAIN(ScreenshotFlowTest)
#include "screenshot_flow_test.moc"

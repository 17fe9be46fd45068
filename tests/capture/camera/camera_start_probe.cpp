// One start of the program's main window on virtual cameras (virtual_camera/), for the start-up
// tests and the window-shown benchmark. It builds and shows MainWindow the way the program does and
// reports on its standard output, one line each, as things happen:
//
//   shown <ms>                    the main window is exposed; ms counted from the probe's start
//   listed <ms> <names, |-separated>  the decode page's camera list, whenever it changes
//   message <text>                a message box the program would show
//   frame                         the preview shows a camera picture
//   decoded <result box text, | for line ends>
//   done
//
// usage: camera_start_probe <announce> <cameras> [grab] [plug-later] [stay=MS]
//   announce    how the provider announces the cameras present at start (poll, sync, late=MS,
//               block=MS; see virtual_camera.c)
//   cameras     0 or 1: no camera, or "Virtual Camera A" present at start
//   grab        once a camera is listed: start the preview, click "视频解码" and wait for the
//               decoded text
//   plug-later  once "no camera" has been said: plug in "Late Camera" (and grab, if asked)
//   stay=MS     stay until this long after the list last changed, so that a message said late
//               would be seen (default 3000, longer than the page's wait for a camera)
// A probe whose window never comes up says nothing and is ended by whoever started it.
#include "app/main_window.h"
#include "capture/camera/qt_camera_source.h"
#include "pages/decode/decode_page.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "tests/capture/camera/virtual_camera/virtual_camera_rig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kCodeText[] = "QRTOOL virtual camera 0123456789";
constexpr int kStepWaitMs = 30000;

QElapsedTimer Clock;

void Say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Reports the first exposure of a window.
class ExposeWatch : public QObject {
public:
    bool shown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!shown && event->type() == QEvent::Expose &&
            static_cast<QWindow*>(watched)->isExposed()) {
            shown = true;
            Say(QStringLiteral("shown %1").arg(Clock.elapsed()));
        }
        return QObject::eventFilter(watched, event);
    }
};

QStringList Listed(const QComboBox* devices)
{
    QStringList names;
    for (int i = 0; i < devices->count(); ++i)
        names << devices->itemText(i);
    return names;
}

template <typename T> T* Control(QWidget* page, int id)
{
    return page->findChild<T*>(QString::number(id));
}

// Starts the preview, waits for a picture, asks for a grab and waits for its decoded text.
bool PreviewAndGrab(DecodePage* page)
{
    Control<QCheckBox>(page, DecodePage::IDC_PREVIEW)->click();
    auto* source = dynamic_cast<QtCameraSource*>(&page->camera().source());
    if (!page->previewRunning() || !source)
        return false;
    if (!QTest::qWaitFor(
            [&] { return source->preview() && !source->preview()->frameSize().isEmpty(); },
            kStepWaitMs))
        return false;
    Say(QStringLiteral("frame"));
    auto* result = Control<QPlainTextEdit>(page, DecodePage::IDC_RESULT);
    result->clear();
    Control<QPushButton>(page, DecodePage::IDC_CAMERA_DECODE)->click();
    if (!QTest::qWaitFor([&] { return result->toPlainText().contains(QLatin1String(kCodeText)); },
                         kStepWaitMs))
        return false;
    Say(QStringLiteral("decoded %1").arg(result->toPlainText().replace('\n', '|')));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Clock.start();
    if (argc < 3)
        return 2;
    const QString announce = QString::fromUtf8(argv[1]);
    const bool camera = QByteArray(argv[2]) == "1";
    bool grab = false, plugLater = false;
    int stayMs = 3000;
    for (int i = 3; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        grab = grab || arg == "grab";
        plugLater = plugLater || arg == "plug-later";
        if (arg.startsWith("stay="))
            stayMs = arg.mid(5).toInt();
    }

    VirtualCameraRig rig;
    const QStringList cameras{
        VirtualCameraRig::Camera("a", "ok", "YUY2:640x480@30", "Virtual Camera A")};
    if (!rig.valid() || !rig.prepare(camera ? cameras : QStringList(), announce))
        return 1;
    QApplication app(argc, argv);
    if (!rig.showCode(kCodeText))
        return 1;
    QTemporaryDir appDir;
    SetAppDir(appDir.path());
    QStringList messages;
    SetMessageSink([&messages](QWidget*, const QString& text, MessageIcon) {
        messages << text;
        Say(QStringLiteral("message %1").arg(text));
    });

    MainWindow window;
    window.show();
    ExposeWatch expose;
    window.windowHandle()->installEventFilter(&expose);

    auto* page = window.findChild<DecodePage*>();
    auto* devices = Control<QComboBox>(page, DecodePage::IDC_VIDEO_DEVICES);
    QStringList lastListed{QStringLiteral("(not yet)")};
    QElapsedTimer sinceListed;
    QTimer listWatch;
    QObject::connect(&listWatch, &QTimer::timeout, [&] {
        const QStringList names = Listed(devices);
        if (names != lastListed && expose.shown) {
            lastListed = names;
            sinceListed.start();
            Say(QStringLiteral("listed %1 %2").arg(Clock.elapsed()).arg(names.join('|')));
        }
    });
    listWatch.start(10);

    if (!QTest::qWaitFor([&] { return expose.shown; }, kStepWaitMs))
        return 1;
    if (camera && grab) {
        if (!QTest::qWaitFor([&] { return devices->count() > 0; }, kStepWaitMs) ||
            !PreviewAndGrab(page))
            return 1;
    }
    if (plugLater) {
        if (!QTest::qWaitFor([&] { return !messages.isEmpty(); }, kStepWaitMs))
            return 1;
        const QString late =
            VirtualCameraRig::Camera("late", "ok", "YUY2:640x480@30", "Late Camera");
        if (!rig.plug({late}))
            return 1;
        if (!QTest::qWaitFor([&] { return devices->count() > 0; }, kStepWaitMs))
            return 1;
        if (grab && !PreviewAndGrab(page))
            return 1;
    }
    if (!QTest::qWaitFor([&] { return sinceListed.isValid(); }, kStepWaitMs))
        return 1;
    QTest::qWait(std::max<int>(0, stayMs - static_cast<int>(sinceListed.elapsed())));
    Say(QStringLiteral("done"));
    SetMessageSink({});
    return 0;
}

// The camera preview's processor cost against a bare GStreamer pipeline showing the same camera,
// measured in one run on a virtual camera (tests/capture/camera/virtual_camera) sending YUY2 at
// 640 x 480 and 30 frames a second:
//   bare     qrtoolvcamsrc ! videoconvert ! ximagesink, in a child process of this program
//   program  the decode page with the real camera source (Qt Multimedia), preview on and the
//            timed decode every second, in this process
// Each round measures the bare pipeline, then the program, over the same span after a warm-up;
// it prints each round's share of one core and the medians and their ratio (program / bare).
// Needs an X server (run it under tests/xvfb_session.sh).
//
//   sh tests/xvfb_session.sh build/bench/capture/preview_cpu_bench [ROUNDS] [SECONDS]

#include "pages/decode/decode_page.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "tests/capture/camera/virtual_camera/virtual_camera_rig.h"

#include "capture/camera/qt_camera_source.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gst/gst.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr char kCodeText[] = "QRTOOL preview benchmark 0123456789";
constexpr char kFormat[] = "YUY2:640x480@30";
constexpr int kWarmUpMs = 3000;
constexpr int kWaitMs = 20000;

// Processor seconds (user and system, all threads) a process has used so far; -1 when its
// statistics cannot be read.
double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The share of one core a process used over the next seconds, in percent.
double CorePercent(qint64 pid, int seconds)
{
    const double before = CpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(seconds * 1000);
    const double after = CpuSeconds(pid);
    if (before < 0 || after < 0)
        return -1;
    return (after - before) / (double(wall.elapsed()) / 1000.0) * 100.0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Child mode: the bare pipeline, showing the camera in a window until it is ended.
int RunBarePipeline(int argc, char** argv)
{
    gst_init(&argc, &argv);
    const QByteArray description = QByteArray("qrtoolvcamsrc formats=") + kFormat + " picture=\"" +
                                   argv[2] + "\" ! videoconvert ! ximagesink";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    if (pipeline == nullptr) {
        std::fprintf(stderr, "bare pipeline: %s\n", error ? error->message : "cannot be built");
        return 1;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // Runs until the parent ends this process; says why when the pipeline fails first.
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, GST_MESSAGE_ERROR);
    GError* failure = nullptr;
    gst_message_parse_error(message, &failure, nullptr);
    std::fprintf(stderr, "bare pipeline: %s\n", failure ? failure->message : "failed");
    return 1;
}

// The bare pipeline's share of a core over seconds, after the warm-up.
double MeasureBare(const QString& picture, int seconds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare"), picture});
    if (!child.waitForStarted())
        return -1;
    QTest::qWait(kWarmUpMs);
    const double percent =
        child.state() == QProcess::Running ? CorePercent(child.processId(), seconds) : -1;
    child.kill();
    child.waitForFinished();
    return percent;
}

template <typename T> T* Control(QWidget* page, int id)
{
    return page->findChild<T*>(QString::number(id));
}

// The program's share of a core over seconds: the decode page with the preview on and the timed
// decode every second, after the warm-up. Also tells whether the timed decode read the code.
double MeasureProgram(int seconds, bool& decoded)
{
    QTemporaryDir appDir;
    SetAppDir(appDir.path());
    auto page = std::make_unique<DecodePage>(std::make_unique<QtCameraSource>(), [] {});
    page->show();
    double percent = -1;
    if (QTest::qWaitForWindowExposed(page.get()) &&
        QTest::qWaitFor([&] { return page->camerasListed(); }, kWaitMs)) {
        Control<QCheckBox>(page.get(), DecodePage::IDC_PREVIEW)->click();
        Control<QLineEdit>(page.get(), DecodePage::IDC_INTERVAL)->setText(QStringLiteral("1"));
        Control<QCheckBox>(page.get(), DecodePage::IDC_AUTO_DECODE)->click();
        if (page->previewRunning() && page->autoDecodeOn()) {
            QTest::qWait(kWarmUpMs);
            auto* result = Control<QPlainTextEdit>(page.get(), DecodePage::IDC_RESULT);
            result->clear();
            percent = CorePercent(QCoreApplication::applicationPid(), seconds);
            decoded = result->toPlainText().contains(QLatin1String(kCodeText));
        }
    }
    page.reset();
    return percent;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--bare") == 0)
        return RunBarePipeline(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;

    VirtualCameraRig rig;
    if (!rig.valid())
        return 1;
    QApplication app(argc, argv);
    SetMessageSink([](QWidget*, const QString& text, MessageIcon) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    if (!rig.showCode(kCodeText) ||
        !rig.plug({VirtualCameraRig::Camera("a", "ok", kFormat, "Bench Camera")})) {
        std::fprintf(stderr, "the virtual camera did not come up\n");
        return 1;
    }

    std::printf("camera %s; %d rounds of %d s; share of one core, percent\n", kFormat, rounds,
                seconds);
    std::printf("%-6s %8s %8s %8s  %s\n", "round", "bare", "program", "ratio", "timed decode");
    std::vector<double> bare, program;
    for (int round = 1; round <= rounds; ++round) {
        const double barePercent = MeasureBare(rig.picturePath(), seconds);
        bool decoded = false;
        const double programPercent = MeasureProgram(seconds, decoded);
        std::printf("%-6d %8.1f %8.1f %8.2f  %s\n", round, barePercent, programPercent,
                    programPercent / barePercent, decoded ? "read the code" : "read nothing");
        std::fflush(stdout);
        if (barePercent > 0 && programPercent > 0) {
            bare.push_back(barePercent);
            program.push_back(programPercent);
        }
    }
    if (bare.empty())
        return 1;
    std::printf("%-6s %8.1f %8.1f %8.2f\n", "median", Median(bare), Median(program),
                Median(program) / Median(bare));
    return 0;
}

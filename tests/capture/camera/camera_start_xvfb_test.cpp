// Starting the program's main window on a real X server while virtual GStreamer cameras are
// announced the ways real device providers announce them (camera_start_probe, one process per
// start, since Qt Multimedia starts the device monitor once per process): the window comes up,
// the camera is listed, nothing claims there is no camera, the preview shows the camera and a
// grab decodes the code it shows. Without any camera the page says so once, and a camera plugged
// in afterwards can be used.
#include <QProcess>
#include <QTest>

namespace {

constexpr char kCodeText[] = "QRTOOL virtual camera 0123456789";
constexpr char kNoCamera[] = "无法获取摄像头信息";
// Only to end a probe that hangs; no step takes nearly as long.
constexpr int kProbeDeadlineMs = 45000;

struct ProbeRun {
    bool finished = false; // ended on its own with status 0
    QStringList lines;

    QStringList starting(const QString& word) const
    {
        QStringList found;
        for (const QString& line : lines)
            if (line == word || line.startsWith(word + ' '))
                found << line.mid(word.size() + 1);
        return found;
    }
    int indexOf(const QString& prefix) const
    {
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).startsWith(prefix))
                return i;
        return -1;
    }
    // The names of each listing, in order.
    QStringList listings() const
    {
        QStringList names;
        for (const QString& listed : starting(QStringLiteral("listed")))
            names << listed.section(' ', 1);
        return names;
    }
};

ProbeRun RunProbe(const QStringList& arguments)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(QRTOOL_CAMERA_START_PROBE), arguments);
    ProbeRun run;
    const bool ended = probe.waitForFinished(kProbeDeadlineMs);
    if (!ended) {
        probe.kill();
        probe.waitForFinished();
    }
    run.finished = ended && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    run.lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return run;
}

// What a start with "Virtual Camera A" present must show: the window first, the camera listed,
// no message, a picture and the decoded code. Empty when all is well.
QString StartWithCameraProblems(const ProbeRun& run)
{
    if (run.indexOf(QStringLiteral("shown")) < 0)
        return QStringLiteral("the window never appeared");
    // Listed once: a camera announced while the device monitor starts reaches Qt twice.
    if (run.listings().isEmpty() || run.listings().last() != QStringLiteral("Virtual Camera A"))
        return QStringLiteral("the camera was not listed once: ") + run.listings().join(" / ");
    if (!run.starting(QStringLiteral("message")).isEmpty())
        return QStringLiteral("said: ") + run.starting(QStringLiteral("message")).join(" / ");
    if (run.indexOf(QStringLiteral("frame")) < 0)
        return QStringLiteral("the preview showed no picture");
    const QStringList decoded = run.starting(QStringLiteral("decoded"));
    if (decoded.size() != 1 || !decoded.first().contains(QLatin1String(kCodeText)))
        return QStringLiteral("the grab did not decode the code: ") + decoded.join(" / ");
    if (!run.finished)
        return QStringLiteral("the probe did not end cleanly: ") + run.lines.join(" / ");
    return {};
}

} // namespace

class CameraStartTest : public QObject {
    Q_OBJECT

private slots:
    void cameraPresentAtStart_data();
    void cameraPresentAtStart();
    void cameraAnnouncedInsideStartTwentyTimes();
    void noCameraSaidOnceThenLateCameraWorks();
};

void CameraStartTest::cameraPresentAtStart_data()
{
    QTest::addColumn<QString>("announce");
    QTest::newRow("announced inside the provider's start (v4l2)") << "sync";
    QTest::newRow("announced 1.5 s after start (daemon-backed)") << "late=1500";
    QTest::newRow("announced by the provider's first look") << "poll";
    QTest::newRow("provider start blocks 5 s, then announces") << "block=5000";
}

void CameraStartTest::cameraPresentAtStart()
{
    QFETCH(QString, announce);
    const ProbeRun run = RunProbe({announce, "1", "grab"});
    const QString problems = StartWithCameraProblems(run);
    QVERIFY2(problems.isEmpty(), qPrintable(problems + " | " + run.lines.join(" / ")));
    if (announce.startsWith("block=")) {
        // The window did not wait for the provider.
        const int shownMs = run.starting("shown").first().toInt();
        int listedMs = -1;
        for (const QString& listed : run.starting("listed"))
            if (listed.section(' ', 1) == "Virtual Camera A")
                listedMs = listed.section(' ', 0, 0).toInt();
        QVERIFY2(shownMs < listedMs, qPrintable(run.lines.join(" / ")));
        QVERIFY(run.listings().first().isEmpty()); // shown with the list still empty
    }
}

void CameraStartTest::cameraAnnouncedInsideStartTwentyTimes()
{
    QStringList failures;
    for (int start = 0; start < 20; ++start) {
        const ProbeRun run = RunProbe({"sync", "1", "grab", "stay=2500"});
        const QString problems = StartWithCameraProblems(run);
        if (!problems.isEmpty())
            failures << QStringLiteral("start %1: %2").arg(start).arg(problems);
    }
    qInfo("%lld of 20 starts failed", static_cast<long long>(failures.size()));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
}

void CameraStartTest::noCameraSaidOnceThenLateCameraWorks()
{
    const ProbeRun run = RunProbe({"sync", "0", "plug-later", "grab"});
    QVERIFY2(run.finished, qPrintable(run.lines.join(" / ")));
    QCOMPARE(run.starting("message"), QStringList{kNoCamera});
    QCOMPARE(run.listings().last(), QStringLiteral("Late Camera"));
    QVERIFY(run.indexOf("frame") > run.indexOf("message"));
    QCOMPARE(run.starting("decoded").size(), 1);
    QVERIFY(run.starting("decoded").first().contains(QLatin1String(kCodeText)));
}

QTEST_GUILESS_MAIN(CameraStartTest)

#include "camera_start_xvfb_test.moc"

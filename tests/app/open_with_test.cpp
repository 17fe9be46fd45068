// Pictures handed to the program by name (a file manager's "open with"): the request that carries
// them to a running copy, and a real second copy of the program handing a picture over the
// single-instance socket to a first copy, whose window shows the decode page with the result.
#include "app/main_window.h"
#include "app/single_instance.h"

#include "pages/decode/decode_page.h"
#include "pages/decode/picture_input.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "tests/common/picture_samples.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class OpenWithTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { SetMessageSink({}); }

    void openRequestCarriesAnyName();
    void secondCopyHandsPicturesToTheFirst();

private:
    QTemporaryDir dir_;
    QStringList messages_;
};

void OpenWithTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    SetAppDir(dir_.path());
    // The decode page says there is no camera here; other messages are kept to be checked.
    SetMessageSink([this](QWidget*, const QString& text, MessageIcon) { messages_ << text; });
}

void OpenWithTest::openRequestCarriesAnyName()
{
    const QStringList names{"/tmp/a b.png", "/tmp/二维码.jpg", "/tmp/line\nbreak\".png",
                            "/tmp/back\\slash.bmp"};
    const QByteArray request = SingleInstance::OpenRequest(names);
    QVERIFY(request.endsWith('\n'));
    QCOMPARE(request.count('\n'), 1); // one line, whatever the names hold
    QCOMPARE(SingleInstance::FilesOfOpenRequest(request), names);
    for (const QByteArray& other : {QByteArray("2\n"), QByteArray("open \n"),
                                    QByteArray("open [1,2]\n"), QByteArray("open [\"/x\"]")})
        QVERIFY2(SingleInstance::FilesOfOpenRequest(other).isEmpty(), other.constData());
}

void OpenWithTest::secondCopyHandsPicturesToTheFirst()
{
    QImage picture = WhitePicture(300, 300);
    PlaceCode(picture, CodePicture({"handed over", 4}), 40, 40);
    QVERIFY(picture.save(dir_.filePath("code.png")));
    const QString runtime = dir_.filePath("runtime");
    QVERIFY(::mkdir(QFile::encodeName(runtime).constData(), 0700) == 0);

    // This process is the first copy, with the program's real window.
    SingleInstance first(SingleInstance::DefaultName(), runtime);
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    MainWindow window;
    window.sheet()->setCurrentIndex(2);
    window.showMinimized();
    first.SetOpenHandler([&window](const QStringList& files) { window.OpenPictures(files); });

    // The second copy is the real program, started in another folder with a relative name.
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(dir_.path());
    second.start(QStringLiteral(QRTOOL_EXECUTABLE), {"code.png"});
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    auto* page = static_cast<DecodePage*>(window.decodePage());
    auto* result = page->findChild<QPlainTextEdit*>(QString::number(DecodePage::IDC_RESULT));
    QTRY_VERIFY_WITH_TIMEOUT(result->toPlainText().contains("handed over"), 20000);
    QCOMPARE(window.sheet()->currentWidget(), window.decodePage());
    QVERIFY(window.isVisible());
    QVERIFY(!(window.windowState() & Qt::WindowMinimized));
}

QTEST_MAIN(OpenWithTest)
#include "open_with_test.moc"

// Ctrl+V on the decode page on a real X server: another program (xclip) owns the clipboard and
// offers a PNG picture, real key input (xdotool) presses Ctrl+V, and the page shows the picture
// and the decoded text. With QRTOOL_SCREENSHOT_DIR set, a screenshot of the page is written there.
#include "pages/decode/decode_page.h"
#include "pages/decode/picture_input.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "tests/capture/camera/test_frame_source.h"
#include "tests/common/picture_samples.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class PicturePasteXvfbTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pasteFromAnotherProgram_data();
    void pasteFromAnotherProgram();

private:
    QTemporaryDir dir_;
    std::unique_ptr<QTabWidget> sheet_; // as in the main window: the page is one tab
    DecodePage* page_ = nullptr;
    QStringList messages_;
};

void PicturePasteXvfbTest::initTestCase()
{
    SetAppDir(dir_.path());
    SetMessageSink([this](QWidget*, const QString& text, MessageIcon) { messages_ << text; });
    sheet_ = std::make_unique<QTabWidget>();
    page_ = new DecodePage(std::make_unique<TestFrameSource>(QStringList{"Cam"}));
    sheet_->addTab(page_, QStringLiteral("二维码分析"));
    sheet_->addTab(new QWidget, QStringLiteral("二维码生成"));
    SetNotifyTarget(page_);
    sheet_->move(40, 40);
    sheet_->show();
    sheet_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sheet_.get()));
}

void PicturePasteXvfbTest::cleanupTestCase()
{
    SetNotifyTarget(nullptr);
    sheet_.reset();
    SetMessageSink({});
}

void PicturePasteXvfbTest::pasteFromAnotherProgram_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << "image/png" << QByteArray("PNG");
    QTest::newRow("bmp") << "image/bmp" << QByteArray("BMP");
}

void PicturePasteXvfbTest::pasteFromAnotherProgram()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, format);
    const QByteArray text = "pasted over X " + format;
    QImage picture = WhitePicture(500, 380);
    PlaceCode(picture, CodePicture({text, 5}), 60, 40);
    const QString path = dir_.filePath(QStringLiteral("paste.") + QString::fromLatin1(format));
    QVERIFY(picture.save(path, format.constData()));

    // xclip keeps serving the selection from the background until another owner takes it.
    QCOMPARE(QProcess::execute(QStringLiteral("xclip"),
                               {"-selection", "clipboard", "-t", type, "-i", path}),
             0);
    // The focus on the tab bar, which is the window's and not the page's, as after a click on
    // the page's tab.
    sheet_->tabBar()->setFocus();
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {"key", "--clearmodifiers", "ctrl+v"}),
             0);

    auto* result = page_->findChild<QPlainTextEdit*>(QString::number(DecodePage::IDC_RESULT));
    const QString expected = QStringLiteral("解码信息 1 :\n") + QString::fromLatin1(text) + "\n";
    QTRY_COMPARE_WITH_TIMEOUT(result->toPlainText(), expected, 20000);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(page_->shownPicture().NaturalSize(), picture.size());

    const QString shots = qEnvironmentVariable("QRTOOL_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        QProcess::execute(
            QStringLiteral("import"),
            {"-window", "root", shots + "/paste_" + QString::fromLatin1(format) + ".png"});
}

int main(int argc, char** argv)
{
    // Real windows and the real clipboard of the test's own X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    PicturePasteXvfbTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "picture_paste_xvfb_test.moc"

/*
 * Drives a real GeneratePage: text and options go in through its controls, the button makes the
 * symbol, and the tests check the status line, the working file qr.jpg in the application folder,
 * the picture shown and the files Save writes. The save dialog and the replace question are
 * answered by functions that init() installs, which read members the tests set, so no real dialog
 * opens. Save depends on a successful generate() and writes the picture last made, whatever has
 * become of the working file since. Several tests use file modes, links and a small disk to check
 * when a save must be refused.
 */
#include "pages/generate/generate_page.h"

#include "tests/pages/generate/page_test_support.h"

#include "platform/app_dir.h"
#include "platform/gbk.h"
#include "tests/common/second_user.h"
#include "tests/common/small_tmpfs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The blanks at the end are part of the text and must stay for the comparison to match.
const QString kInitialStatus =
    QStringLiteral("请输入二维码内容后，点击 生成按钮 来生成二维码生成操作       ");

// remaining goes below zero when the text is longer than the chosen version allows.
QString CounterText(int remaining)
{
    return QStringLiteral("二维码内容：还可输入%1个字符").arg(remaining);
}

} // namespace

// The fixture is rebuilt for each test and each data row, so no picture, answer or working file
// carries over from one to the next.
class GeneratePageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithDesignedTextsAndLists();
    void labelsStayInsideTheirGroupBox();
    void counterFollowsVersionLevelAndText_data();
    void counterFollowsVersionLevelAndText();
    void textBoxHoldsAtMost200Bytes_data();
    void textBoxHoldsAtMost200Bytes();
    void generateReportsWhatTheEncoderUsed_data();
    void generateReportsWhatTheEncoderUsed();
    void refusalsLeaveEarlierPictureSavable_data();
    void refusalsLeaveEarlierPictureSavable();
    void saveAppendsJpgAndAsksBeforeReplacing_data();
    void saveAppendsJpgAndAsksBeforeReplacing();
    void saveAsPngOrSvg_data();
    void saveAsPngOrSvg();
    void unwritableWorkingFileIsReportedNotShown();
    void saveOnAFullDiskKeepsTheOldFileAndSaysSo();
    void saveWritesThroughALinkAndKeepsPermissions();
    void charactersOutsideGbkAreNamedAndCanBeCancelled();
    void saveFollowsLinksInAStickyFolderOnlyUnderTheKernelsRule_data();
    void saveFollowsLinksInAStickyFolderOnlyUnderTheKernelsRule();
    void saveRefusesAReadOnlyFileWithItsReason();
    void saveWritesThePictureShownNotWhatTheWorkingFileHoldsNow_data();
    void saveWritesThePictureShownNotWhatTheWorkingFileHoldsNow();

private:
    // Controls are looked up at each call because init() replaces the page.
    QComboBox* list(int id) { return ControlById<QComboBox>(page_.get(), id); }
    QPlainTextEdit* textBox()
    {
        return ControlById<QPlainTextEdit>(page_.get(), GeneratePage::IDC_TEXT);
    }
    QString counter()
    {
        return ControlById<QLabel>(page_.get(), GeneratePage::IDC_COUNTER)->text();
    }
    QString status() { return ControlById<QLabel>(page_.get(), GeneratePage::IDC_STATUS)->text(); }
    void click(int id) { ControlById<QPushButton>(page_.get(), id)->click(); }
    // Makes a symbol the way a user does, with the list settings of the moment, so options have to
    // be set before this call.
    void generate(const QString& text);

    // Stands in for the application's folder; the page writes its working file qr.jpg here.
    std::unique_ptr<QTemporaryDir> appDir_;
    std::unique_ptr<MessageRecorder> recorder_;
    std::unique_ptr<GeneratePage> page_;
    // What the replaced save dialog returns: the name before the page adds ".jpg". An empty string
    // means cancelled.
    QString saveName_;
    // Lets a test prove that Save refused before it opened the dialog.
    int saveDialogCalls_ = 0;
    // Answer given when the page asks whether an existing file may be replaced.
    bool confirmAnswer_ = true;
    // The text handed to each replace question, in order. It is the path, and for a link also the
    // file it points at.
    QStringList confirmAsked_;
};

void GeneratePageTest::init()
{
    appDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(appDir_->isValid());
    // Points the application folder at the temporary one before the page exists, so the working
    // file never lands beside the test program.
    SetAppDir(appDir_->path());
    recorder_ = std::make_unique<MessageRecorder>();
    page_ = std::make_unique<GeneratePage>();
    // QTest uses one object for all the tests, so plain members keep their values from test to
    // test unless they are set back here.
    saveName_.clear();
    saveDialogCalls_ = 0;
    confirmAnswer_ = true;
    confirmAsked_.clear();
    // The function reads saveName_ when it is called, so a test can set the name at any time
    // before it clicks Save.
    page_->setSaveNameChooser([this](QWidget*) {
        ++saveDialogCalls_;
        return saveName_;
    });
    page_->setReplaceConfirmer([this](QWidget*, const QString& path) {
        confirmAsked_.append(path);
        return confirmAnswer_;
    });
}

void GeneratePageTest::cleanup()
{
    // The page is released first, because the functions it holds and the folder it writes to
    // belong to this fixture.
    page_.reset();
    recorder_.reset();
    appDir_.reset();
}

void GeneratePageTest::generate(const QString& text)
{
    // setPlainText replaces what an earlier call left in the box, so a test can generate several
    // times in a row.
    textBox()->setPlainText(text);
    click(GeneratePage::IDC_GENERATE);
}

void GeneratePageTest::startsWithDesignedTextsAndLists()
{
    // 300 is the limit for an automatic version, which is what the page starts with.
    QCOMPARE(counter(), CounterText(300));
    QCOMPARE(status(), kInitialStatus);
    QVERIFY(!page_->pictureReady());

    QComboBox* version = list(GeneratePage::IDC_VERSION_LIST);
    // Automatic plus the versions 1 to 40, so an index in this list is the version number itself.
    // The data rows below rely on that.
    QCOMPARE(version->count(), 41);
    QCOMPARE(version->itemText(0), QStringLiteral("自动"));
    QCOMPARE(version->itemText(40), QStringLiteral("40"));
    QCOMPARE(version->currentIndex(), 0);
    QComboBox* level = list(GeneratePage::IDC_LEVEL_LIST);
    const QStringList levels = {QStringLiteral("自动选择"), QStringLiteral("低(7%)"),
                                QStringLiteral("中(15%)"), QStringLiteral("强(25%)"),
                                QStringLiteral("高(30%)")};
    QCOMPARE(level->count(), levels.size());
    for (int index = 0; index < levels.size(); ++index)
        QCOMPARE(level->itemText(index), levels[index]);
    QCOMPARE(level->currentIndex(), 0);
    QComboBox* moduleSize = list(GeneratePage::IDC_MODULE_SIZE_LIST);
    // Sizes run from 1 to 20, so index i means i + 1 pixels per module and the index 4 used in
    // many rows is the size 5 shown at the start.
    QCOMPARE(moduleSize->count(), 20);
    QCOMPARE(moduleSize->itemText(19), QStringLiteral("20"));
    QCOMPARE(moduleSize->currentText(), QStringLiteral("5"));
    QComboBox* chinese = list(GeneratePage::IDC_CHINESE_LIST);
    QCOMPARE(chinese->itemText(0), QStringLiteral("禁止"));
    QCOMPARE(chinese->itemText(1), QStringLiteral("启用 "));
    QCOMPARE(chinese->currentIndex(), 1);
}

// remaining is the limit less the text's length in GBK bytes, with line breaks counted as CR LF.
// With a fixed version the limit is half its data codewords less two; with an automatic version it
// is 300 at any level.
void GeneratePageTest::counterFollowsVersionLevelAndText_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("moduleSize");
    QTest::addColumn<int>("chinese");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("remaining");

    QTest::newRow("automatic version, high level") << 0 << 4 << 4 << 1 << "" << 300;
    QTest::newRow("automatic version, 200 bytes") << 0 << 0 << 4 << 1 << QString(200, 'a') << 100;
    // An automatic level counts as low: 19 / 2 - 2 = 7, the same as in the next row.
    QTest::newRow("version 1, automatic level") << 1 << 0 << 4 << 1 << "" << 7;
    QTest::newRow("version 1, low") << 1 << 1 << 4 << 1 << "" << 7;
    // 7 - 10 = -3: the counter goes negative rather than stopping at zero.
    QTest::newRow("version 1, ten ASCII") << 1 << 0 << 4 << 1 << "abcdefghij" << -3;
    QTest::newRow("version 1, Chinese counts 2") << 1 << 0 << 4 << 1 << "中" << 5;
    // "a", two bytes for the break and "b" make 4, which leaves 7 - 4 = 3.
    QTest::newRow("version 1, line break counts 2") << 1 << 0 << 4 << 1 << "a\nb" << 3;
    // 9 / 2 - 2 = 2 with integer division.
    QTest::newRow("version 1, high") << 1 << 4 << 4 << 1 << "" << 2;
    QTest::newRow("version 2, medium") << 2 << 2 << 4 << 1 << "" << 12;
    // 154 / 2 - 2 = 75.
    QTest::newRow("version 10, quartile") << 10 << 3 << 4 << 1 << "" << 75;
    // 1276 / 2 - 2 = 636. The limit follows the version even where it is far above the 200 bytes
    // the box can hold.
    QTest::newRow("version 40, high") << 40 << 4 << 4 << 1 << "" << 636;
    QTest::newRow("module size and Chinese off change nothing") << 1 << 0 << 19 << 0 << "abc" << 4;
}

void GeneratePageTest::counterFollowsVersionLevelAndText()
{
    QFETCH(int, version);
    QFETCH(int, level);
    QFETCH(int, moduleSize);
    QFETCH(int, chinese);
    QFETCH(QString, text);
    QFETCH(int, remaining);

    // Text first, options after, so the counter must follow list changes too.
    textBox()->setPlainText(text);
    list(GeneratePage::IDC_VERSION_LIST)->setCurrentIndex(version);
    list(GeneratePage::IDC_LEVEL_LIST)->setCurrentIndex(level);
    list(GeneratePage::IDC_MODULE_SIZE_LIST)->setCurrentIndex(moduleSize);
    list(GeneratePage::IDC_CHINESE_LIST)->setCurrentIndex(chinese);
    QCOMPARE(counter(), CounterText(remaining));
    // Adding the length back must give the limit whatever the text is: for ten letters at version
    // 1, -3 + 10 = 7.
    QCOMPARE(page_->characterLimit(), remaining + int(GbkLength(WithCrLf(text))));
}

// The cap is in GBK bytes, while the cursor columns count characters, so the two differ as soon as
// Chinese text is involved.
void GeneratePageTest::textBoxHoldsAtMost200Bytes_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("added");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursorAfter");

    const QString full199(199, 'a');
    QTest::newRow("paste of 250 bytes keeps 200")
        << "" << 0 << QString(250, 'b') << false << QString(200, 'b') << 200;
    QTest::newRow("typing at 200 bytes is refused")
        << QString(200, 'a') << 200 << "x" << true << QString(200, 'a') << 200;
    // 199 + 2 would make 201, so the whole character is dropped instead of leaving half of it.
    QTest::newRow("Chinese character never split at 199")
        << full199 << 199 << "中" << false << full199 << 199;
    // The break is counted as CR LF, which needs two bytes where one is left.
    QTest::newRow("line break is 2 bytes at 199") << full199 << 199 << "\n"
                                                  << false << full199 << 199;
    // The first character brings the text to exactly 200 bytes and the second no longer fits. The
    // cursor stands at 199 because it counts characters.
    QTest::newRow("Chinese fits at 198")
        << QString(198, 'a') << 198 << "中文" << false << QString(198, 'a') + "中" << 199;
    // 198 bytes are in the box, so two of the six fit. They go in at the cursor and the text
    // behind it is kept; cutting the end of the whole text instead would lose some of the tail.
    QTest::newRow("paste in the middle keeps the tail")
        << QString(100, 'x') + QString(98, 'y') << 100 << "abcdef" << false
        << QString(100, 'x') + "ab" + QString(98, 'y') << 102;
}

void GeneratePageTest::textBoxHoldsAtMost200Bytes()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, added);
    QFETCH(bool, typed);
    QFETCH(QString, after);
    QFETCH(int, cursorAfter);

    QPlainTextEdit* box = textBox();
    box->setPlainText(before);
    // textCursor() returns a copy, so the moved cursor has to be handed back to the box.
    QTextCursor caret = box->textCursor();
    caret.setPosition(cursor);
    box->setTextCursor(caret);
    // Typing goes through key events and the other rows insert a block of text at once; the cap
    // must hold on both ways in.
    if (typed)
        QTest::keyClicks(box, added);
    else
        box->insertPlainText(added);

    QCOMPARE(box->toPlainText(), after);
    QCOMPARE(box->textCursor().position(), cursorAfter);
    QVERIFY(GbkLength(WithCrLf(box->toPlainText())) <= GeneratePage::kTextBoxMaxBytes);
}

// The status line reports the version and level actually used, which can be higher than those
// asked for, because the encoder raises the level where the version leaves room.
void GeneratePageTest::generateReportsWhatTheEncoderUsed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("moduleSize");
    QTest::addColumn<int>("chinese");
    QTest::addColumn<QString>("expectedStatus");
    QTest::addColumn<bool>("readable"); // zbar cannot read Hanzi-mode segments

    // Builds the expected status line. The third marker appears twice, so one side length fills
    // both, and tail adds what follows it.
    const auto line = [](int version, const char* level, int side, const char* tail = "") {
        return QStringLiteral(
                   "二维码生成成功 使用版本：%1   使用纠错级别： %2   图像尺寸: %3 X %3%4")
            .arg(version)
            .arg(QString::fromUtf8(level))
            .arg(side)
            .arg(QString::fromUtf8(tail));
    };
    // Sides: (modules + 2 * (modules / 10)) * module size.
    QTest::newRow("A automatic: version 1, high")
        << "A" << 0 << 0 << 4 << 1 << line(1, "高", 125) << true;
    // Version 1 has 21 modules a side and a margin of 21 / 10 = 2 on each edge, so 25 in all. Size
    // index 0 is one pixel per module, which gives 25.
    QTest::newRow("low asked, raised to high")
        << "A" << 0 << 1 << 0 << 1 << line(1, "高", 25) << true;
    // Version 1 holds 11 bytes at quartile but 7 at high, so the 11 characters stop the raise one
    // step short. The side is 25 * 2 = 50.
    QTest::newRow("HELLO WORLD: version 1, quartile")
        << "HELLO WORLD" << 0 << 0 << 1 << 1 << line(1, "强", 50) << true;
    // Version 2 has 25 modules: (25 + 2 * 2) * 5 = 145.
    QTest::newRow("20 bytes: version 2, medium")
        << QString(20, 'a') << 0 << 0 << 4 << 1 << line(2, "中", 145) << true;
    // Version 9 has 53 modules: (53 + 2 * 5) * 5 = 315. For this level the page's text ends in a
    // blank, passed here as tail.
    QTest::newRow("200 bytes: version 9, low (line ends in a blank)")
        << QString(200, 'a') << 0 << 0 << 4 << 1 << line(9, "低", 315, " ") << true;
    // The text would fit version 1, but a version that was asked for is not made smaller: (37 + 2
    // * 3) * 5 = 215.
    QTest::newRow("version 5 asked is kept")
        << "HELLO" << 5 << 0 << 4 << 1 << line(5, "高", 215) << true;
    QTest::newRow("Chinese off: GBK bytes")
        << "中文" << 0 << 0 << 4 << 0 << line(1, "高", 125) << true;
    QTest::newRow("Chinese on: Hanzi mode")
        << "中文" << 0 << 0 << 4 << 1 << line(1, "高", 125) << false;
    // The break goes into the symbol as CR LF; the test converts its expected text the same way.
    // Size index 2 gives 25 * 3 = 75.
    QTest::newRow("two lines") << "ab\ncd" << 0 << 0 << 2 << 0 << line(1, "高", 75) << true;
}

void GeneratePageTest::generateReportsWhatTheEncoderUsed()
{
    QFETCH(QString, text);
    QFETCH(int, version);
    QFETCH(int, level);
    QFETCH(int, moduleSize);
    QFETCH(int, chinese);
    QFETCH(QString, expectedStatus);
    QFETCH(bool, readable);

    list(GeneratePage::IDC_VERSION_LIST)->setCurrentIndex(version);
    list(GeneratePage::IDC_LEVEL_LIST)->setCurrentIndex(level);
    list(GeneratePage::IDC_MODULE_SIZE_LIST)->setCurrentIndex(moduleSize);
    list(GeneratePage::IDC_CHINESE_LIST)->setCurrentIndex(chinese);
    generate(text);

    // On failure this prints the messages the page raised, which tell more than a status line that
    // does not match.
    QVERIFY2(recorder_->messages.isEmpty(), qPrintable(recorder_->texts().join('|')));
    QCOMPARE(status(), expectedStatus);
    QVERIFY(page_->pictureReady());

    const QString working = AppFile("/qr.jpg");
    QVERIFY(QFileInfo::exists(working));
    if (readable)
        QCOMPARE(ReadQrCodes(working), QList<QByteArray>{ToGbk(WithCrLf(text))});

    // The picture area shows the symbol: dark and light pixels inside its frame.
    auto* area = ControlById<QWidget>(page_.get(), GeneratePage::IDC_PICTURE);
    const QImage shown = area->grab().toImage();
    // Leaves out four pixels at each edge so that the frame's own lines cannot pass for dark
    // modules.
    const QRect inside = shown.rect().adjusted(4, 4, -4, -4);
    bool dark = false;
    bool light = false;
    for (int y = inside.top(); y <= inside.bottom(); y += 3)
        for (int x = inside.left(); x <= inside.right(); x += 3) {
            // Every third pixel is enough to meet both colours. The two thresholds leave a wide
            // band between them, so smoothed edges count as neither.
            const int gray = qGray(shown.pixel(x, y));
            dark = dark || gray < 40;
            light = light || gray > 215;
        }
    QVERIFY(dark && light);
}

// Both refusals come from the page's own checks, before anything is encoded or written.
void GeneratePageTest::refusalsLeaveEarlierPictureSavable_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // Ten bytes against the limit of 7; the message gives the limit, not the length found.
    QTest::newRow("too long for version 1")
        << 1 << "abcdefghij" << QStringLiteral("您输入的内容过长，请输入 7 个字符以内的内容！");
    QTest::newRow("empty") << 0 << "" << QStringLiteral("请输入二维码内容！");
}

void GeneratePageTest::refusalsLeaveEarlierPictureSavable()
{
    QFETCH(int, version);
    QFETCH(QString, text);
    QFETCH(QString, message);

    page_->show();
    // The focus check below works only while the window is active.
    QVERIFY(QTest::qWaitForWindowActive(page_.get()));
    generate(QStringLiteral("earlier"));
    QVERIFY(page_->pictureReady());
    const QString earlierStatus = status();
    // Read before the refusal, so the later comparison would show a working file that had been
    // changed or rewritten.
    const QByteArray earlierFile = FileBytes(AppFile("/qr.jpg"));

    list(GeneratePage::IDC_VERSION_LIST)->setCurrentIndex(version);
    // Moves the focus away from the text box, so finding it there afterwards proves the page put
    // it back.
    list(GeneratePage::IDC_VERSION_LIST)->setFocus();
    generate(text);

    QCOMPARE(recorder_->texts(), QStringList{message});
    QCOMPARE(recorder_->messages[0].icon, MessageIcon::Error);
    QCOMPARE(QApplication::focusWidget(), textBox());
    // A refusal must not discard the earlier symbol: the picture, its status line and the ability
    // to save it all stay.
    QVERIFY(page_->pictureReady());
    QCOMPARE(status(), earlierStatus);

    saveName_ = appDir_->filePath(QStringLiteral("kept"));
    click(GeneratePage::IDC_SAVE);
    QCOMPARE(FileBytes(saveName_ + ".jpg"), earlierFile);
    // The one message is still the refusal; a successful save raises none.
    QCOMPARE(recorder_->messages.size(), 1);
}

// exists puts an older file at the target beforehand, and replace is the answer to the question
// that file causes. Without an older file the answer is never used.
void GeneratePageTest::saveAppendsJpgAndAsksBeforeReplacing_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("replace");

    QTest::newRow("a becomes a.jpg") << "a"
                                     << "a.jpg" << false << true;
    // ".jpg" is appended even to a name that already ends in it.
    QTest::newRow("a.jpg becomes a.jpg.jpg") << "a.jpg"
                                             << "a.jpg.jpg" << false << true;
    QTest::newRow("existing target replaced when confirmed") << "b"
                                                             << "b.jpg" << true << true;
    QTest::newRow("existing target kept when declined") << "b"
                                                        << "b.jpg" << true << false;
}

void GeneratePageTest::saveAppendsJpgAndAsksBeforeReplacing()
{
    QFETCH(QString, entered);
    QFETCH(QString, written);
    QFETCH(bool, exists);
    QFETCH(bool, replace);

    QTemporaryDir target;
    const QString writtenPath = target.filePath(written);
    // Content that cannot be mistaken for a picture, so it is clear which of the two files is on
    // the disk afterwards.
    const QByteArray old = "an older file";
    if (exists) {
        QFile file(writtenPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }

    // Nothing generated yet: Save refuses without opening the dialog.
    click(GeneratePage::IDC_SAVE);
    QCOMPARE(recorder_->texts(), QStringList{QStringLiteral("请先生成图片")});
    QCOMPARE(saveDialogCalls_, 0);

    generate(QStringLiteral("save me"));
    saveName_ = target.filePath(entered);
    confirmAnswer_ = replace;
    click(GeneratePage::IDC_SAVE);

    QCOMPARE(saveDialogCalls_, 1);
    // The question names the final path with ".jpg" added, not the name entered, and is not asked
    // when there is nothing to replace.
    QCOMPARE(confirmAsked_, exists ? QStringList{writtenPath} : QStringList{});
    const QByteArray expected = (exists && !replace) ? old : FileBytes(AppFile("/qr.jpg"));
    QCOMPARE(FileBytes(writtenPath), expected);
    // Also shows that saving leaves no helper file behind in the target folder.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{written});
    // The count is still 1 from the refusal at the start: neither a finished save nor a declined
    // replacement raises a message.
    QCOMPARE(recorder_->messages.size(), 1);
}

void GeneratePageTest::unwritableWorkingFileIsReportedNotShown()
{
    generate(QStringLiteral("first"));
    QVERIFY(page_->pictureReady());

    // A missing directory cannot take the working file: no success line, no stale picture.
    const QString missing = appDir_->filePath(QStringLiteral("gone"));
    // The folder is never created, so writing the working file has to fail.
    SetAppDir(missing);
    generate(QStringLiteral("second"));
    QCOMPARE(recorder_->messages.size(), 1);
    QVERIFY(recorder_->messages[0].text.contains(missing));
    QCOMPARE(recorder_->messages[0].icon, MessageIcon::Error);
    // The first symbol must not stay available after this failure, or Save would offer a picture
    // that does not match the text in the box.
    QVERIFY(!page_->pictureReady());
    QVERIFY(!status().startsWith(QStringLiteral("二维码生成成功")));

    click(GeneratePage::IDC_SAVE);
    QCOMPARE(recorder_->messages.last().text, QStringLiteral("请先生成图片"));
    // Save behaves as if nothing had been generated and stops before the dialog.
    QCOMPARE(saveDialogCalls_, 0);
}

// start holds the first bytes expected in the file, so the format is judged by content and not by
// the extension.
void GeneratePageTest::saveAsPngOrSvg_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QByteArray>("start");

    QTest::newRow("png") << "code.png" << QByteArray("\x89PNG");
    // The extension decides the format in either case of letters, and the name is kept as typed.
    QTest::newRow("PNG in capitals") << "CODE.PNG" << QByteArray("\x89PNG");
    QTest::newRow("svg") << "code.svg" << QByteArray("<?xml");
}

// Each format is read back as a QR code as well, so a file with the right opening but a broken
// picture fails.
void GeneratePageTest::saveAsPngOrSvg()
{
    QFETCH(QString, entered);
    QFETCH(QByteArray, start);
    QTemporaryDir target;
    generate(QStringLiteral("saved as %1").arg(entered));
    saveName_ = target.filePath(entered);
    click(GeneratePage::IDC_SAVE);
    QVERIFY2(recorder_->messages.isEmpty(), qPrintable(recorder_->texts().join('|')));
    // Written under the name as chosen, nothing appended.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{entered});
    const QByteArray bytes = FileBytes(saveName_);
    QVERIFY(bytes.startsWith(start));
    QString picture = saveName_;
    if (entered.endsWith(".svg")) {
        // The dark modules are drawn as one path element, not one element per module.
        QCOMPARE(bytes.count("<path"), 1);
        picture = target.filePath("rendered.png");
        QProcess render;
        // zbar needs pixels, so the SVG is rendered first. This calls rsvg-convert, which has to
        // be installed; if it cannot start, waitForFinished returns false and the test fails. The
        // rendered file is made after the folder listing was checked, so it does not upset that
        // check.
        render.start("rsvg-convert", {"-o", picture, saveName_});
        QVERIFY(render.waitForFinished(60000) && render.exitCode() == 0);
    } else {
        // A depth of 1 means one bit per pixel: the PNG is stored as pure black and white.
        QCOMPARE(QImage(picture).depth(), 1);
    }
    QCOMPARE(ReadQrCodes(picture), QList<QByteArray>{ToGbk("saved as " + entered)});
}

// A save that runs out of space must leave the old file as it was, so the new picture cannot
// simply be written over it.
void GeneratePageTest::saveOnAFullDiskKeepsTheOldFileAndSaysSo()
{
    SmallTmpfs disk("64k");
    if (!disk.ok())
        QSKIP(disk.reason().c_str());
    // A large picture, an existing file to replace and no room beside it.
    list(GeneratePage::IDC_MODULE_SIZE_LIST)
        ->setCurrentIndex(list(GeneratePage::IDC_MODULE_SIZE_LIST)->count() - 1);
    generate(QString(250, QLatin1Char('x')));
    QVERIFY(page_->pictureReady());
    // Makes sure of the premise: the picture alone is larger than the whole 64 KB disk, so the
    // save cannot succeed.
    QVERIFY(FileBytes(AppFile("/qr.jpg")).size() > 64 * 1024);
    const QString target = QString::fromStdString(disk.file("user.jpg"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(8192, 'o'));
    old.close();

    // Named without its extension, because the page adds ".jpg" and so arrives at the existing
    // user.jpg.
    saveName_ = QString::fromStdString(disk.file("user"));
    click(GeneratePage::IDC_SAVE);
    QCOMPARE(recorder_->texts(),
             QStringList{QStringLiteral("保存图像失败：%1\n原因：磁盘空间不足").arg(target)});
    QCOMPARE(recorder_->messages[0].icon, MessageIcon::Error);
    QCOMPARE(FileBytes(target), QByteArray(8192, 'o'));
    // What was written before the space ran out must be removed again, leaving the old file alone
    // on the disk.
    QCOMPARE(QDir(QString::fromStdString(disk.path())).entryList(QDir::Files),
             QStringList{"user.jpg"});
}

// Saving onto a link must change the file it points at. Putting a new file in the link's place
// would leave the real one out of date, and a new file would also lose the old permissions.
void GeneratePageTest::saveWritesThroughALinkAndKeepsPermissions()
{
    generate(QStringLiteral("linked"));
    QTemporaryDir target;
    const QString real = target.filePath(QStringLiteral("real.jpg"));
    QFile old(real);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("older");
    old.close();
    // An unusual mode, so that permissions newly given to a replacement file would be noticed.
    QVERIFY(::chmod(QFile::encodeName(real).constData(), 0640) == 0);
    const QString link = target.filePath(QStringLiteral("chosen.jpg"));
    QVERIFY(QFile::link(real, link));

    saveName_ = target.filePath(QStringLiteral("chosen"));
    click(GeneratePage::IDC_SAVE);
    QCOMPARE(recorder_->messages.size(), 0);
    QCOMPARE(FileBytes(real), FileBytes(AppFile("/qr.jpg")));
    QVERIFY(QFileInfo(link).isSymLink());
    // The word struct is needed because stat is also the name of the function called below.
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(real).constData(), &info) == 0);
    // The mask drops the file type from st_mode and keeps the permission bits together with the
    // sticky and set-id bits.
    QCOMPARE(int(info.st_mode & 07777), 0640);
}

void GeneratePageTest::charactersOutsideGbkAreNamedAndCanBeCancelled()
{
    const QString question = QStringLiteral("以下字符无法编码，生成的二维码中将变为“?”：\r\n😀 🎉"
                                            "\r\n\r\n是否继续生成？");
    recorder_->answer = false;
    generate(QStringLiteral("hi😀 there🎉😀"));
    QCOMPARE(recorder_->questions, QStringList{question});
    QVERIFY(recorder_->messages.isEmpty());
    QVERIFY(!page_->pictureReady());
    // The question comes before any work is done: after a "no" there is no picture and no working
    // file.
    QVERIFY(!QFile::exists(AppFile("/qr.jpg")));

    recorder_->answer = true;
    generate(QStringLiteral("hi😀 there🎉😀"));
    // The recorder keeps adding to its list, so 2 means one question for each of the two attempts.
    QCOMPARE(recorder_->questions.size(), 2);
    QVERIFY(page_->pictureReady());
    // Each of the three emoji becomes one question mark, though the question listed 😀 only once.
    QCOMPARE(ReadQrCodes(AppFile("/qr.jpg")), QList<QByteArray>{"hi? there??"});

    // Chinese characters that are in GBK raise no question, so the count stays at 2.
    generate(QStringLiteral("plain 二维码"));
    QCOMPARE(recorder_->questions.size(), 2); // nothing to ask
}

// The rows combine who made the link with whether its target exists. Of the four, only our own
// link to an existing file may be followed.
void GeneratePageTest::saveFollowsLinksInAStickyFolderOnlyUnderTheKernelsRule_data()
{
    QTest::addColumn<bool>("plantedByOtherUser");
    QTest::addColumn<bool>("dangling");
    QTest::newRow("other user's link to our file") << true << false;
    QTest::newRow("other user's dangling link") << true << true;
    QTest::newRow("our own dangling link") << false << true;
    QTest::newRow("our own link to our file") << false << false;
}
void GeneratePageTest::saveFollowsLinksInAStickyFolderOnlyUnderTheKernelsRule()
{
    QFETCH(bool, plantedByOtherUser);
    QFETCH(bool, dangling);
    const SecondUser other;
    // Without a usable second user the link cannot be given a foreign owner, so the test is
    // skipped.
    if (!other.ok())
        QSKIP(other.reason().c_str());
    // A folder like /tmp, and our own file elsewhere that the link points at.
    QTemporaryDir top;
    // QTemporaryDir makes its folder for the owner alone. The other user has to pass through it to
    // reach the shared folder inside.
    QVERIFY(::chmod(QFile::encodeName(top.path()).constData(), 0755) == 0);
    const QString shared = top.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    // World-writable with the sticky bit, the setting in which the kernel limits the following of
    // other users' links.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    const QString victim = top.filePath(QStringLiteral("victim.txt"));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("secret");
    file.close();
    QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0600) == 0);
    // made.txt is never created by the test, so a link to it dangles, and finding it later would
    // mean that the save had written through the link.
    const QString pointsAt = dangling ? top.filePath(QStringLiteral("made.txt")) : victim;
    const QString link = shared + QStringLiteral("/qr_pic.jpg");
    // A lambda, so the same step can run as either user; the link belongs to whoever runs it.
    const auto plant = [&] { return QFile::link(pointsAt, link); };
    if (plantedByOtherUser)
        QVERIFY(other.asUser(plant));
    else
        QVERIFY(plant());

    generate(QStringLiteral("planted"));
    saveName_ = shared + QStringLiteral("/qr_pic");
    click(GeneratePage::IDC_SAVE);

    // Both conditions have to hold: the link is ours, and it points at something that exists.
    const bool followed = !plantedByOtherUser && !dangling;
    // The question names the file that would really be replaced.
    QCOMPARE(confirmAsked_,
             followed ? QStringList{QStringLiteral("%1（链接，指向 %2）").arg(link, victim)}
                      : QStringList{});
    // When the link is followed the picture lands in the file behind it; otherwise that file keeps
    // its old content.
    QCOMPARE(FileBytes(victim), followed ? FileBytes(AppFile("/qr.jpg")) : QByteArray("secret"));
    QVERIFY(!QFile::exists(top.filePath(QStringLiteral("made.txt"))));
    // The link itself stays in place in each case; it is neither replaced nor removed.
    QVERIFY(QFileInfo(link).isSymLink());
    if (!followed) {
        // Ownership is judged before the target: another user's dangling link is reported as
        // lacking permission, not as pointing nowhere.
        const QString reason = plantedByOtherUser ? QStringLiteral("没有写入权限")
                                                  : QStringLiteral("链接指向的文件不存在");
        QCOMPARE(
            recorder_->texts(),
            QStringList{QStringLiteral("保存图像失败：%1.jpg\n原因：%2").arg(saveName_, reason)});
    } else {
        QVERIFY(recorder_->messages.isEmpty());
    }
}

void GeneratePageTest::saveRefusesAReadOnlyFileWithItsReason()
{
    generate(QStringLiteral("read-only"));
    QTemporaryDir target;
    const QString path = target.filePath(QStringLiteral("kept.jpg"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("older");
    old.close();
    // The folder stays writable, so a save that swapped in a new file would get past this mode.
    // The page must respect the file's own setting.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);

    saveName_ = target.filePath(QStringLiteral("kept"));
    click(GeneratePage::IDC_SAVE);
    // The user is asked first and says yes, and the save is refused after that: agreeing to
    // replace the file does not override its read-only mode.
    QCOMPARE(confirmAsked_, QStringList{path});
    QCOMPARE(recorder_->texts(),
             QStringList{QStringLiteral("保存图像失败：%1\n原因：文件只读或不允许替换").arg(path)});
    QCOMPARE(FileBytes(path), QByteArray("older"));
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
    // The mode must be unchanged too, so the page may not make the file writable to get its way.
    QCOMPARE(int(info.st_mode & 07777), 0444);
}

// Each row puts something else in the place of qr.jpg after the symbol was made: a FIFO, a link to
// another file, or a plain file with other content.
void GeneratePageTest::saveWritesThePictureShownNotWhatTheWorkingFileHoldsNow_data()
{
    QTest::addColumn<QString>("squatter");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("link to another file") << QStringLiteral("link");
    QTest::newRow("other bytes") << QStringLiteral("bytes");
}
void GeneratePageTest::saveWritesThePictureShownNotWhatTheWorkingFileHoldsNow()
{
    QFETCH(QString, squatter);
    generate(QStringLiteral("shown"));
    const QString working = AppFile("/qr.jpg");
    // The bytes are taken before the working file is removed; they are the reference for what Save
    // must write.
    const QByteArray shown = FileBytes(working);
    QVERIFY(QFile::remove(working));
    // The content for the link and copy rows. It is not a picture, so a save that read the working
    // file again would not match the reference.
    const QString elsewhere = appDir_->filePath(QStringLiteral("elsewhere.jpg"));
    QFile other(elsewhere);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("not the picture");
    other.close();
    if (squatter == QLatin1String("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(working).constData(), 0600) == 0);
    else if (squatter == QLatin1String("link"))
        QVERIFY(QFile::link(elsewhere, working));
    else
        QVERIFY(QFile::copy(elsewhere, working));

    // A FIFO is never opened, so Save returns at once.
    QTemporaryDir target;
    saveName_ = target.filePath(QStringLiteral("saved"));
    click(GeneratePage::IDC_SAVE);
    QVERIFY(recorder_->messages.isEmpty());
    // Save has to write the picture it kept from generating. Reading qr.jpg again would hang on
    // the FIFO or copy the foreign bytes.
    QCOMPARE(FileBytes(saveName_ + QStringLiteral(".jpg")), shown);
    QCOMPARE(ReadQrCodes(saveName_ + QStringLiteral(".jpg")), QList<QByteArray>{"shown"});
}

void GeneratePageTest::labelsStayInsideTheirGroupBox()
{
    page_->show();
    // The labels' positions are final only after the window has been laid out on screen.
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    QCOMPARE(LabelsOffTheirGroupBox(page_.get()), QStringList{});
}

// The generated code included after this line implements the meta-object of the test class, which
// QTest uses to find the slots by name.
QTEST_MAIN(GeneratePageTest)
#include "generate_page_test.moc"

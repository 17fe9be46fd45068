/*
 * Drives a real BatchPage through its controls and checks what a user would see: the files
 * written, the messages and questions raised, the counter and the status line. Each test starts
 * from a new temporary folder, message recorder and page; run() fills the text box and clicks the
 * run button, and the checks follow at once. File names carry the line's number in the text box,
 * so gaps in the numbers show which lines gave no file. Pictures are read back with ReadQrCodes
 * and compared as bytes. encoderErrorReportedAndBatchGoesOn calls RunBatch directly, without the
 * page.
 */
#include "pages/generate/batch_page.h"
#include "pages/generate/core/batch_run.h"

#include "tests/pages/generate/page_test_support.h"

#include "platform/gbk.h"
#include "tests/common/second_user.h"
#include "tests/common/small_tmpfs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace {

// Closing message of a run in which no line failed. A run with failures ends with the Counts() or
// FolderStop() text and a warning icon instead.
const QString kDone = QStringLiteral("二维码批量生成完毕！");

// linesLeft is 100 minus the lines in the box and may be negative. The text a new page starts with
// has no blanks around the length limit, so startsWithDesignedTexts spells that one out instead of
// calling this.
QString CounterText(int limit, int linesLeft)
{
    return QStringLiteral("文本框内每行为一条待编码内容,最多允许输入100行，每行最大长度 %1 "
                          "字符，您还可输入 %2 行")
        .arg(limit)
        .arg(linesLeft);
}

// Status line after a run without failures. Empty lines are not in the count, so "a", an empty
// line and "b" give 2.
QString SummaryText(int count)
{
    return QStringLiteral("二维码批量生成成功，共生成: %1 个有效二维码文件").arg(count);
}

// The arg() overload with several strings fills the markers in one pass, so a "%1" inside the line
// or the path would not be taken for a marker.
QString WriteFailure(const QString& line, const QString& file, const QString& reason)
{
    return QStringLiteral("二维码文件写入失败:\r\n二维码内容：%1\r\n文件名称：%2\r\n错误原因：%3"
                          "\r\n\r\n是否继续生成其余的二维码？")
        .arg(line, file, reason);
}

// Status line after a run with failures; the closing message gives the same two numbers in the
// wording of Counts().
QString FailedSummaryText(int written, int failed)
{
    return QStringLiteral("二维码批量生成结束，共生成: %1 个有效二维码文件，%2 个失败")
        .arg(written)
        .arg(failed);
}

// Shared tail of both closing warnings: the one after single lines failed and the one after the
// folder stopped the batch.
QString Counts(int written, int failed)
{
    return QStringLiteral("共生成 %1 个二维码文件，%2 个未能生成。").arg(written).arg(failed);
}

// The folder named is the one the files would land in, which differs from the folder field when
// the prefix contains a path. failed includes the lines never tried after the stop.
QString FolderStop(const QString& folder, const QString& reason, int written, int failed)
{
    return QStringLiteral("无法写入文件夹 %1：%2\r\n批量生成已停止，%3")
        .arg(folder, reason, Counts(written, failed));
}

QStringList NumberedLines(int count)
{
    QStringList lines;
    for (int number = 1; number <= count; ++number)
        lines.append(QStringLiteral("line %1").arg(number));
    return lines;
}

} // namespace

// QTest runs init() before and cleanup() after each test, and again for each row of a test that
// has data. A slot ending in _data supplies the rows for the slot of the same name, so the two
// must keep matching names and columns.
class BatchPageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithDesignedTexts();
    void labelsStayInsideTheirGroupBox();
    void counterFollowsLimitAndLines_data();
    void counterFollowsLimitAndLines();
    void validationStopsBeforeWriting_data();
    void validationStopsBeforeWriting();
    void numbersFilesByLineWithGaps();
    void everyFileDecodesToItsLine_data();
    void everyFileDecodesToItsLine();
    void encoderErrorReportedAndBatchGoesOn();
    void unwritableFilesReportedAndNotCounted_data();
    void unwritableFilesReportedAndNotCounted();
    void readOnlyOrFullDiskStopsWithOneMessage_data();
    void readOnlyOrFullDiskStopsWithOneMessage();
    void textBoxDisabledWhileRunning();
    void charactersOutsideGbkAreNamedWithTheirLines();
    void browseFillsFolderUnlessCancelled();

private:
    // These helpers look the control up at each call rather than caching it, because init() builds
    // a new page for each test.
    QComboBox* list(int id) { return ControlById<QComboBox>(page_.get(), id); }
    QLineEdit* edit(int id) { return ControlById<QLineEdit>(page_.get(), id); }
    QPlainTextEdit* textBox()
    {
        return ControlById<QPlainTextEdit>(page_.get(), BatchPage::IDC_TEXT);
    }
    QString label(int id) { return ControlById<QLabel>(page_.get(), id)->text(); }
    // Goes through the button, so the page's own checks run before the batch does.
    void run(const QString& text);
    QStringList writtenFiles() const
    {
        return QDir(folder_->path()).entryList(QDir::Files, QDir::Name);
    }

    // Members are destroyed in reverse order, so the page goes before the recorder and the
    // recorder before the folder, the same order cleanup() uses.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<MessageRecorder> recorder_;
    std::unique_ptr<BatchPage> page_;
};

// A failed QVERIFY here leaves the function early, and QTest then skips the test itself.
void BatchPageTest::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    recorder_ = std::make_unique<MessageRecorder>();
    page_ = std::make_unique<BatchPage>();
    // A new page points at the home directory. Without this line the tests would write their
    // pictures there.
    edit(BatchPage::IDC_FOLDER)->setText(folder_->path());
}

// The page goes first, while the recorder and the folder it was set up with still exist. Releasing
// the folder deletes the files written in it.
void BatchPageTest::cleanup()
{
    page_.reset();
    recorder_.reset();
    folder_.reset();
}

// click() runs the connected slots before it returns. The tests read files and messages right
// after this call, so they depend on the batch finishing inside the click.
void BatchPageTest::run(const QString& text)
{
    textBox()->setPlainText(text);
    ControlById<QPushButton>(page_.get(), BatchPage::IDC_RUN)->click();
}

void BatchPageTest::startsWithDesignedTexts()
{
    // A separate page is needed because init() has already changed the folder field of page_.
    BatchPage fresh;
    QCOMPARE(ControlById<QLabel>(&fresh, BatchPage::IDC_COUNTER)->text(),
             QStringLiteral("文本框内每行为一条待编码内容,最多允许输入100行，每行最大长度300字符，"
                            "您还可输入 100 行"));
    QCOMPARE(ControlById<QLineEdit>(&fresh, BatchPage::IDC_PREFIX)->text(),
             QStringLiteral("batqr"));
    QCOMPARE(ControlById<QLineEdit>(&fresh, BatchPage::IDC_FOLDER)->text(), QDir::homePath());
    QCOMPARE(ControlById<QLabel>(&fresh, BatchPage::IDC_STATUS)->text(),
             QStringLiteral("请输入编码内容，点击 批量生成 按钮，进行二维码批量生成操作"));
    QCOMPARE(ControlById<QComboBox>(&fresh, BatchPage::IDC_MODULE_SIZE_LIST)->currentText(),
             QStringLiteral("5"));
    // The trailing blank belongs to the item's text; a comparison without it would fail.
    QCOMPARE(ControlById<QComboBox>(&fresh, BatchPage::IDC_CHINESE_LIST)->currentText(),
             QStringLiteral("启用 "));

    // Edited and emptied again: an empty box is one line.
    auto* box = ControlById<QPlainTextEdit>(&fresh, BatchPage::IDC_TEXT);
    // The starting text promises 100 lines. Once the text has changed, the empty box counts as one
    // line and the counter shows 100 - 1 = 99.
    box->setPlainText(QStringLiteral("x"));
    box->clear();
    QCOMPARE(ControlById<QLabel>(&fresh, BatchPage::IDC_COUNTER)->text(), CounterText(300, 99));
}

// version and level are list indexes: version 0 is automatic and 1 to 40 are the versions
// themselves; level 0 is automatic and 1 to 4 run from low to high.
void BatchPageTest::counterFollowsLimitAndLines_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("moduleSize");
    QTest::addColumn<int>("chinese");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("automatic version, any level")
        << 0 << 3 << 4 << 1 << "a" << CounterText(300, 99);
    // The limit is half the data codewords less two: 19 / 2 - 2 = 7 with integer division. The
    // empty box still takes one line, hence 99.
    QTest::newRow("version 1, low") << 1 << 1 << 4 << 1 << "" << CounterText(7, 99);
    QTest::newRow("version 10, high") << 10 << 4 << 4 << 1 << "" << CounterText(59, 99);
    QTest::newRow("version 40, medium") << 40 << 2 << 4 << 1 << "" << CounterText(1165, 99);
    // The empty line in the middle counts too, so 100 - 3 = 97.
    QTest::newRow("three lines") << 0 << 0 << 4 << 1 << "a\n\nb" << CounterText(300, 97);
    QTest::newRow("final break adds a line") << 0 << 0 << 4 << 1 << "a\n" << CounterText(300, 98);
    // The counter is not held at zero: 100 - 101 shows as -1, which tells the user how many lines
    // to remove.
    QTest::newRow("101 lines go negative")
        << 0 << 0 << 4 << 1 << NumberedLines(101).join('\n') << CounterText(300, -1);
    QTest::newRow("module size and Chinese off change nothing")
        << 1 << 0 << 0 << 0 << "" << CounterText(7, 99);
}

// The text goes in before the lists change, so the expected limit appears only if the counter is
// also recomputed when a list changes.
void BatchPageTest::counterFollowsLimitAndLines()
{
    QFETCH(int, version);
    QFETCH(int, level);
    QFETCH(int, moduleSize);
    QFETCH(int, chinese);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    textBox()->setPlainText(text);
    list(BatchPage::IDC_VERSION_LIST)->setCurrentIndex(version);
    list(BatchPage::IDC_LEVEL_LIST)->setCurrentIndex(level);
    list(BatchPage::IDC_MODULE_SIZE_LIST)->setCurrentIndex(moduleSize);
    list(BatchPage::IDC_CHINESE_LIST)->setCurrentIndex(chinese);
    QCOMPARE(label(BatchPage::IDC_COUNTER), expected);
}

// Each row breaks one rule and keeps the other fields valid, so the single message expected can
// come from that rule alone. focus is the control the page must move to; for a bad folder that is
// the browse button, not the folder field.
void BatchPageTest::validationStopsBeforeWriting_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("folder"); // "<temp>" the test folder, "<file>" a file in it
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");

    // Markers in order: line number, the line itself, the limit, and the length found. Lengths are
    // in GBK bytes although the message speaks of characters.
    const QString lineError = QStringLiteral(
        "第 %1 行数据出错!\r\n出错内容：%2!\r\n\r\n错误原因:\r\n您选择的二维码版本只允许输入 %3 "
        "个字符，您输入了 %4 个字符!\r\n请检查后重新输入!");

    QTest::newRow("empty prefix") << ""
                                  << "<temp>" << 0 << 0 << "a" << QStringLiteral("请输入文件前缀！")
                                  << BatchPage::IDC_PREFIX;
    QTest::newRow("empty folder") << "batqr"
                                  << "" << 0 << 0 << "a" << QStringLiteral("请选择文件保存路径！")
                                  << BatchPage::IDC_BROWSE;
    QTest::newRow("missing folder")
        << "batqr"
        << "/nonexistent/qrtool-folder" << 0 << 0 << "a"
        << QStringLiteral("文件保存路径无效，请重新输入！") << BatchPage::IDC_BROWSE;
    QTest::newRow("empty text") << "batqr"
                                << "<temp>" << 0 << 0 << "" << QStringLiteral("请输入编码内容！")
                                << BatchPage::IDC_TEXT;
    QTest::newRow("100 lines and a final break")
        << "batqr"
        << "<temp>" << 0 << 0 << NumberedLines(100).join('\n') + '\n'
        << QStringLiteral("您最多可输入100行编码内容，请重新输入！") << BatchPage::IDC_TEXT;
    QTest::newRow("line 2 over the version 1 limit")
        << "batqr"
        << "<temp>" << 1 << 1 << "ok\nabcdefgh\nalso too long"
        << lineError.arg("2", "abcdefgh", "7", "8") << BatchPage::IDC_TEXT;
    // Four characters of 2 bytes each make 8, one over the limit of 7.
    QTest::newRow("Chinese counts 2")
        << "batqr"
        << "<temp>" << 1 << 0 << "中文中文" << lineError.arg("1", "中文中文", "7", "8")
        << BatchPage::IDC_TEXT;
    // One byte over the automatic limit of 300. The message must quote all 301 characters, which
    // shows that the line was not cut before it was measured.
    QTest::newRow("line of 301 bytes read whole")
        << "batqr"
        << "<temp>" << 0 << 0 << "a\n" + QString(301, 'x')
        << lineError.arg("2", QString(301, 'x'), "300", "301") << BatchPage::IDC_TEXT;
}

void BatchPageTest::validationStopsBeforeWriting()
{
    QFETCH(QString, prefix);
    QFETCH(QString, folder);
    QFETCH(int, version);
    QFETCH(int, level);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, focus);

    page_->show();
    // QApplication::focusWidget() is null unless a window of the application is active, so the
    // focus check below needs this wait.
    QVERIFY(QTest::qWaitForWindowActive(page_.get()));
    edit(BatchPage::IDC_PREFIX)->setText(prefix);
    edit(BatchPage::IDC_FOLDER)->setText(folder == "<temp>" ? folder_->path() : folder);
    list(BatchPage::IDC_VERSION_LIST)->setCurrentIndex(version);
    list(BatchPage::IDC_LEVEL_LIST)->setCurrentIndex(level);
    const QString statusBefore = label(BatchPage::IDC_STATUS);
    // Focus is parked on a control that no row expects, so the check below passes only if the page
    // moves it. A click made from code does not move focus itself.
    list(BatchPage::IDC_LEVEL_LIST)->setFocus();
    run(text);

    QCOMPARE(recorder_->texts(), QStringList{message});
    QCOMPARE(recorder_->messages[0].icon, MessageIcon::Error);
    QCOMPARE(QApplication::focusWidget(), ControlById<QWidget>(page_.get(), focus));
    QCOMPARE(writtenFiles(), QStringList{});
    // A refused run must leave the status line as it was and the text box usable, so the user can
    // correct the input and try again.
    QCOMPARE(label(BatchPage::IDC_STATUS), statusBefore);
    QVERIFY(textBox()->isEnabled());
}

void BatchPageTest::numbersFilesByLineWithGaps()
{
    run(QStringLiteral("a\n\nb"));
    QCOMPARE(writtenFiles(), (QStringList{"batqr1.jpg", "batqr3.jpg"}));
    QCOMPARE(label(BatchPage::IDC_STATUS), SummaryText(2));
    QCOMPARE(recorder_->texts(), QStringList{kDone});
    QCOMPARE(recorder_->messages[0].icon, MessageIcon::Information);
    QCOMPARE(ReadQrCodes(folder_->filePath("batqr1.jpg")), QList<QByteArray>{"a"});
    QCOMPARE(ReadQrCodes(folder_->filePath("batqr3.jpg")), QList<QByteArray>{"b"});
}

// Chinese text appears only in the row with Chinese off, because zbar, which reads the pictures
// back, cannot read Hanzi-mode segments.
void BatchPageTest::everyFileDecodesToItsLine_data()
{
    QTest::addColumn<int>("chinese");
    QTest::addColumn<int>("moduleSize");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("100 lines, the most accepted") << 1 << 1 << NumberedLines(100);
    // The empty third line makes the loop check for a missing file as well, so "HELLO 12345" has
    // to be found under number 4.
    QTest::newRow("Chinese off: GBK bytes, any prefix")
        << 0 << 4 << QStringList{"中文内容", "mixed 中 text", "", "HELLO 12345"};
    // Exactly at the automatic limit: 300 bytes pass, while the validation test has 301 refused.
    QTest::newRow("300-byte line at automatic version") << 1 << 2 << QStringList{QString(300, 'z')};
}

void BatchPageTest::everyFileDecodesToItsLine()
{
    QFETCH(int, chinese);
    QFETCH(int, moduleSize);
    QFETCH(QStringList, lines);

    list(BatchPage::IDC_CHINESE_LIST)->setCurrentIndex(chinese);
    list(BatchPage::IDC_MODULE_SIZE_LIST)->setCurrentIndex(moduleSize);
    // A prefix outside ASCII checks that file names keep such characters, apart from what the
    // symbols hold.
    edit(BatchPage::IDC_PREFIX)->setText(QStringLiteral("码"));
    run(lines.join('\n'));

    QCOMPARE(recorder_->texts(), QStringList{kDone});
    int expectedCount = 0;
    for (int index = 0; index < lines.size(); ++index) {
        const QString file = folder_->filePath(QStringLiteral("码%1.jpg").arg(index + 1));
        if (lines[index].isEmpty()) {
            QVERIFY(!QFile::exists(file));
            continue;
        }
        ++expectedCount;
        // The symbol carries GBK bytes, not UTF-8, so the expected text is converted before the
        // comparison.
        QCOMPARE(ReadQrCodes(file), QList<QByteArray>{ToGbk(lines[index])});
    }
    // The loop looks only at the names it expects; the total also catches files that should not be
    // there.
    QCOMPARE(writtenFiles().size(), expectedCount);
    QCOMPARE(label(BatchPage::IDC_STATUS), SummaryText(expectedCount));
}

void BatchPageTest::encoderErrorReportedAndBatchGoesOn()
{
    // The page's limits keep such lines out; the routine must still cope with a refusal.
    SymbolChoice choice;
    choice.version = 1;
    choice.level = LevelChoice::H;
    QStringList errors;
    BatchReports reports;
    reports.reportError = [&errors](const QString& message) { errors.append(message); };
    const BatchOutcome outcome = RunBatch({"a", "HELLO WORLD", "b"}, choice, folder_->path(),
                                          QStringLiteral("batqr"), reports);

    QCOMPARE(errors, QStringList{QStringLiteral("创建二维码失败:\r\n二维码内容：HELLO WORLD\r\n"
                                                "错误原因：error: Input too long for selected "
                                                "version")});
    QCOMPARE(outcome.filesWritten, 2);
    QCOMPARE(outcome.linesFailed, 1);
    QVERIFY(!outcome.outOfMemory);
    QCOMPARE(writtenFiles(), (QStringList{"batqr1.jpg", "batqr3.jpg"}));
    QCOMPARE(ReadQrCodes(folder_->filePath("batqr3.jpg")), QList<QByteArray>{"b"});
}

// Two kinds of obstacle are told apart. Trouble with the folder affects all lines, so the run
// stops with one message and no question. Trouble with a single target raises a question for that
// line, and the answer decides whether the rest are tried.
void BatchPageTest::unwritableFilesReportedAndNotCounted_data()
{
    QTest::addColumn<QString>("blocker"); // what stands in the way, see below
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("goOn");          // the answer to "continue?"
    QTest::addColumn<QString>("stopReason"); // one stop message with this reason, or none
    QTest::addColumn<QStringList>("asked");  // numbers of the lines asked about
    QTest::addColumn<QString>("reason");     // the reason the asked lines give
    QTest::addColumn<QStringList>("written");

    // Tests may run as root, which writes into read-only folders; these blockers hold for all.
    QTest::newRow("folder is a file: one stop message")
        << "folder-file"
        << "batqr" << true << QStringLiteral("文件夹不存在") << QStringList{} << QString()
        << QStringList{};
    // The folder field is valid here, so the page's own check passes. The files would go to
    // no/such below it, which does not exist, and that shows up only when the batch starts.
    QTest::newRow("prefix names a missing folder: one stop message")
        << ""
        << "no/such/batqr" << true << QStringLiteral("文件夹不存在") << QStringList{} << QString()
        << QStringList{};
    QTest::newRow("one target is a folder: asked, goes on")
        << "dir-2"
        << "batqr" << true << QString() << QStringList{"2"} << QStringLiteral("该位置不是普通文件")
        << QStringList{"batqr1.jpg", "batqr3.jpg"};
    QTest::newRow("one target is a folder: asked, stops")
        << "dir-2"
        << "batqr" << false << QString() << QStringList{"2"} << QStringLiteral("该位置不是普通文件")
        << QStringList{"batqr1.jpg"};
    // The file's own rule, as for Save As: another user's link in a sticky folder is not
    // followed, and a read-only file is not replaced; the other lines are written.
    QTest::newRow("another user's link in a sticky folder: asked, goes on")
        << "other-link-2"
        << "batqr" << true << QString() << QStringList{"2"} << QStringLiteral("没有写入权限")
        << QStringList{"batqr1.jpg", "batqr3.jpg"};
    QTest::newRow("read-only file: asked, goes on")
        << "read-only-2"
        << "batqr" << true << QString() << QStringList{"2"}
        << QStringLiteral("文件只读或不允许替换") << QStringList{"batqr1.jpg", "batqr3.jpg"};
}

void BatchPageTest::unwritableFilesReportedAndNotCounted()
{
    QFETCH(QString, blocker);
    QFETCH(QString, prefix);
    QFETCH(bool, goOn);
    QFETCH(QString, stopReason);
    QFETCH(QStringList, asked);
    QFETCH(QString, reason);
    QFETCH(QStringList, written);

    QString folder = folder_->path();
    const QString victim = folder_->filePath("victim.txt");
    if (blocker == "folder-file") {
        // The path exists but is a plain file, so it gets past the page's check for a missing
        // folder and stops the batch itself.
        folder = folder_->filePath("plain-file");
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (blocker == "dir-2") {
        QVERIFY(QDir(folder).mkdir("batqr2.jpg"));
    } else if (blocker == "other-link-2") {
        // The link must belong to someone else, which needs a second user on the machine. Where
        // none can be used, the row is skipped rather than failed.
        const SecondUser other;
        if (!other.ok())
            QSKIP(other.reason().c_str());
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("secret");
        file.close();
        // QTemporaryDir creates its folder for the owner alone. Mode 01777 lets the other user
        // create a link in it and sets the sticky bit, as on /tmp.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        QVERIFY(other.asUser([&] { return QFile::link(victim, folder + "/batqr2.jpg"); }));
    } else if (blocker == "read-only-2") {
        QFile file(folder + "/batqr2.jpg");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();
        QVERIFY(::chmod(QFile::encodeName(file.fileName()).constData(), 0444) == 0);
    }
    edit(BatchPage::IDC_FOLDER)->setText(folder);
    edit(BatchPage::IDC_PREFIX)->setText(prefix);
    recorder_->answer = goOn;
    const QStringList lines = {"one", "two", "three"};
    run(lines.join('\n'));

    // The questions must come in line order and name the full path of the target. Line numbers
    // start at 1 and list indexes at 0, hence the - 1.
    QStringList expectedQuestions;
    for (const QString& number : asked)
        expectedQuestions.append(
            WriteFailure(lines[number.toInt() - 1],
                         QStringLiteral("%1/%2%3.jpg").arg(folder, prefix, number), reason));
    QCOMPARE(recorder_->questions, expectedQuestions);
    // Lines never tried count as failed, so the figure is what is missing from the three, not the
    // number of questions.
    const int failed = 3 - int(written.size());
    // path() drops the last component. For the prefix "no/such/batqr" that leaves the folder's
    // no/such, and for a plain "batqr" the folder itself.
    const QString fileFolder = QFileInfo(QStringLiteral("%1/%2").arg(folder, prefix)).path();
    const QString summary = stopReason.isEmpty()
                                ? QStringLiteral("二维码批量生成未全部完成：%1")
                                      .arg(Counts(int(written.size()), failed))
                                : FolderStop(fileFolder, stopReason, int(written.size()), failed);
    QCOMPARE(recorder_->texts(), QStringList{summary});
    QCOMPARE(recorder_->messages[0].icon, MessageIcon::Warning);
    QCOMPARE(label(BatchPage::IDC_STATUS), FailedSummaryText(int(written.size()), failed));
    // The listing is of the test folder and takes files only, so a directory named batqr2.jpg does
    // not appear. The other obstacles do, and are removed before the list is compared with the
    // files written.
    QStringList files = writtenFiles();
    files.removeAll("plain-file");
    // What stood in the way is still there as it was.
    if (blocker == "other-link-2") {
        QCOMPARE(FileBytes(victim), QByteArray("secret"));
        QVERIFY(QFileInfo(folder + "/batqr2.jpg").isSymLink());
        files.removeAll("victim.txt");
        files.removeAll("batqr2.jpg");
    }
    if (blocker == "read-only-2") {
        QCOMPARE(FileBytes(folder + "/batqr2.jpg"), QByteArray("kept"));
        files.removeAll("batqr2.jpg");
    }
    QCOMPARE(files, written);
}

void BatchPageTest::readOnlyOrFullDiskStopsWithOneMessage_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("read-only disk") << true;
    QTest::newRow("disk full part way") << false;
}

// Trouble with the disk concerns the whole batch, so even with up to 100 lines failing there is
// one closing message and no question per line.
void BatchPageTest::readOnlyOrFullDiskStopsWithOneMessage()
{
    QFETCH(bool, readOnly);
    // A tiny file system of its own lets the disk really run full or turn read-only without
    // touching the machine's disks. Where it cannot be mounted, the test is skipped.
    SmallTmpfs disk("64k");
    if (!disk.ok())
        QSKIP(disk.reason().c_str());
    if (readOnly)
        QVERIFY(disk.makeReadOnly());
    const QString folder = QString::fromStdString(disk.path());
    edit(BatchPage::IDC_FOLDER)->setText(folder);
    list(BatchPage::IDC_MODULE_SIZE_LIST)->setCurrentIndex(5);
    run(NumberedLines(100).join('\n'));

    const int written = int(QDir(folder).entryList(QDir::Files).size());
    if (readOnly)
        QCOMPARE(written, 0);
    else
        QVERIFY(written > 0 && written < 100);
    // The message must agree with the files found on the disk. With 12 files there, it has to say
    // 12 written and 88 failed.
    QCOMPARE(recorder_->texts(),
             QStringList{FolderStop(
                 folder, readOnly ? QStringLiteral("磁盘只读") : QStringLiteral("磁盘空间不足"),
                 written, 100 - written)});
    QCOMPARE(recorder_->messages[0].icon, MessageIcon::Warning);
    QVERIFY(recorder_->questions.isEmpty());
    QCOMPARE(label(BatchPage::IDC_STATUS), FailedSummaryText(written, 100 - written));
    // Every file there is whole.
    for (int number = 1; number <= written; ++number)
        QCOMPARE(ReadQrCodes(folder + QStringLiteral("/batqr%1.jpg").arg(number)),
                 QList<QByteArray>{QStringLiteral("line %1").arg(number).toUtf8()});
}

void BatchPageTest::textBoxDisabledWhileRunning()
{
    QList<bool> enabledWhenShown;
    // Both sinks run while the batch is waiting for them, so they see the state of the text box in
    // the middle of the run.
    SetMessageSink([&](QWidget*, const QString&, MessageIcon) {
        enabledWhenShown.append(textBox()->isEnabled());
    });
    SetQuestionSink([&](QWidget*, const QString&) {
        enabledWhenShown.append(textBox()->isEnabled());
        return true;
    });
    QVERIFY(QDir(folder_->path()).mkdir("batqr1.jpg")); // line 1 fails while the run is on
    run(QStringLiteral("x\ny"));

    // The question about line 1 and the closing summary both come while the run holds the box.
    QCOMPARE(enabledWhenShown, (QList<bool>{false, false}));
    QVERIFY(textBox()->isEnabled());
}

void BatchPageTest::charactersOutsideGbkAreNamedWithTheirLines()
{
    const QString text = QStringLiteral("plain\nsmile 😀\n码\nparty 🎉 😀");
    const QString question = QStringLiteral("以下字符无法编码，生成的二维码中将变为“?”：\r\n😀 🎉"
                                            "（第 2、4 行）\r\n\r\n是否继续生成？");
    recorder_->answer = false;
    run(text);
    QCOMPARE(recorder_->questions, QStringList{question});
    // Declining ends the run quietly: no file and no closing message either.
    QVERIFY(recorder_->messages.isEmpty());
    QCOMPARE(writtenFiles(), QStringList{});

    recorder_->answer = true;
    run(text);
    QCOMPARE(recorder_->texts(), QStringList{kDone});
    QCOMPARE(writtenFiles().size(), 4);
    // Each emoji takes two UTF-16 units in a QString but must become a single question mark.
    QCOMPARE(ReadQrCodes(folder_->filePath("batqr4.jpg")), QList<QByteArray>{"party ? ?"});
}

void BatchPageTest::browseFillsFolderUnlessCancelled()
{
    QString answer = QStringLiteral("/chosen/folder");
    QString startedAt;
    // The lambda captures answer by reference, so the second click gets whatever the test has put
    // there by then. It takes the place of a real dialog, which would block the test.
    page_->setFolderChooser([&](QWidget*, const QString& current) {
        startedAt = current;
        return answer;
    });
    auto* browse = ControlById<QPushButton>(page_.get(), BatchPage::IDC_BROWSE);
    browse->click();
    // Browsing starts from the folder already in the field.
    QCOMPARE(startedAt, folder_->path());
    QCOMPARE(edit(BatchPage::IDC_FOLDER)->text(), answer);

    // An empty answer stands for a cancelled dialog and must not wipe the folder chosen before.
    answer.clear();
    browse->click();
    QCOMPARE(edit(BatchPage::IDC_FOLDER)->text(), QStringLiteral("/chosen/folder"));
}

void BatchPageTest::labelsStayInsideTheirGroupBox()
{
    page_->show();
    // Geometry is compared, so the window has to be shown and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    QCOMPARE(LabelsOffTheirGroupBox(page_.get()), QStringList{});
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class; without it the test does not link.
QTEST_MAIN(BatchPageTest)
#include "batch_page_test.moc"

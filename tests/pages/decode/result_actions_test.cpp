// The controls beside the result box, driven on the decode page with results handed over as a
// decode hands them: copying all or one record whole, opening web addresses only after the
// whole address was shown and agreed to, and Wi-Fi networks with the password kept hidden.
#include "capture/handoff/decode_frame.h"
#include "pages/decode/decode_page.h"
#include "pages/decode/result_actions.h"
#include "platform/app_dir.h"
#include "platform/desktop.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "tests/capture/camera/test_frame_source.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Members not set here are zero, so the record names no ECI designator. The copy checks no bound:
// bytes must fit in record.data, and the longest text used here is 4,203 bytes.
DecodeResult Record(const QByteArray& bytes)
{
    DecodeResult record{};
    record.symbolType = DECODE_SYMBOL_QR;
    record.dataLength = int(bytes.size());
    std::memcpy(record.data, bytes.constData(), std::size_t(bytes.size()));
    record.qrVersion = 3;
    return record;
}

} // namespace

// Each test gets a fresh page over a fake camera, with outside effects replaced: opening a target,
// asking for consent and showing messages go to lambdas that record or swallow them. A typical
// test calls show(), presses the page's real controls and reads the clipboard, asked_ and opened_.
class ResultActionsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void disabledUntilSomethingIsRead();
    void copiesOneRecordOrAll();
    void copyIsNeverCutShort();
    void choiceSurvivesAnEncodingChange();
    void webAddressOpensOnlyWhenAgreed_data();
    void webAddressOpensOnlyWhenAgreed();
    void otherTextsAreNotOffered_data();
    void otherTextsAreNotOffered();
    void wifiPasswordHiddenUntilAsked();
    void openDialogShowsTheWholeAddress();

private:
    // Hands records to the page as a decode does and lets it show them.
    void show(const std::vector<QByteArray>& texts);
    // Controls carry their numeric id, in decimal, as object name. The result is null when no
    // child of type T has that name, so a changed id or widget type shows up as a null pointer.
    template <typename T> T* control(int id) const
    {
        return page_->findChild<T*>(QString::number(id));
    }
    QComboBox* choice() const { return control<QComboBox>(DecodePage::IDC_RECORD_CHOICE); }
    QPushButton* copy() const { return control<QPushButton>(DecodePage::IDC_COPY); }
    QPushButton* action() const { return control<QPushButton>(DecodePage::IDC_RECORD_ACTION); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<DecodePage> page_;
    QStringList asked_;  // addresses the user was asked about
    bool agree_ = false; // the user's answer
    QStringList opened_;
};

// Runs before every test function and every data row, so no answer, recorded address or clipboard
// text carries over. The app directory and the sinks are set before the page is built, so they
// already apply during its construction.
void ResultActionsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    SetAppDir(dir_->path());
    SetMessageSink([](QWidget*, const QString&, MessageIcon) {});
    SetDesktopOpenSink([this](const QString& target) { opened_ << target; });
    asked_.clear();
    opened_.clear();
    agree_ = false;
    page_ = std::make_unique<DecodePage>(std::make_unique<TestFrameSource>(QStringList{"Cam"}),
                                         [] {}); // silent
    // With the timer stopped, no periodic tick can interfere while show() runs the event loop.
    page_->tickTimer()->stop();
    SetNotifyTarget(page_.get());
    // Takes the place of asking a user: it notes the address and returns agree_ as it stands at
    // the click, so a test may set its answer after init().
    page_->resultActions()->setOpenConfirmer([this](QWidget*, const QString& address) {
        asked_ << address;
        return agree_;
    });
    QGuiApplication::clipboard()->clear();
}

void ResultActionsTest::cleanup()
{
    // The page goes first, while the sinks are still in place. The open sink captures this, so it
    // must not stay installed once the test object is gone.
    page_.reset();
    SetNotifyTarget(nullptr);
    SetMessageSink({});
    SetDesktopOpenSink({});
}

void ResultActionsTest::show(const std::vector<QByteArray>& texts)
{
    std::vector<DecodeResult> records;
    for (const QByteArray& text : texts)
        records.push_back(Record(text));
    // An empty list is published too, as a result with no records. Pending events are then
    // processed so that the page has updated before the caller looks at it.
    PublishDecodeResults(records.data(), int(records.size()), DecodeSource::Picture);
    QCoreApplication::processEvents();
}

void ResultActionsTest::disabledUntilSomethingIsRead()
{
    QVERIFY(!choice()->isEnabled() && !copy()->isEnabled() && !action()->isEnabled());
    show({"one"});
    QVERIFY(choice()->isEnabled() && copy()->isEnabled());
    QVERIFY(!action()->isEnabled()); // plain text: nothing to open
    show({});
    QCOMPARE(page_->findChild<QPlainTextEdit*>("1006")->toPlainText(),
             QStringLiteral("无解码内容"));
    QVERIFY(!choice()->isEnabled() && !copy()->isEnabled());
    // A click on a disabled button does nothing in Qt, so the clipboard stays as init() left it,
    // empty.
    copy()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

void ResultActionsTest::copiesOneRecordOrAll()
{
    show({"only one"});
    QCOMPARE(choice()->currentText(), QStringLiteral("第1条"));
    copy()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("only one"));

    show({"first", "second", "third"});
    // Three records give four entries: index 0 is all of them and index n is record n. A single
    // record, above, starts on its own entry and is copied without a heading.
    QCOMPARE(choice()->count(), 4);
    QCOMPARE(choice()->currentText(), QStringLiteral("全部"));
    copy()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("解码信息 1 :\nfirst\n解码信息 2 :\nsecond\n解码信息 3 :\nthird\n"));
    choice()->setCurrentIndex(2);
    copy()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
}

void ResultActionsTest::copyIsNeverCutShort()
{
    // The result box holds 2,048 bytes; the copy holds the whole record.
    const QByteArray longText = QByteArray("中文").repeated(700) + "end";
    // Each repeat is 6 bytes in UTF-8, so the text is 700 x 6 + 3 = 4,203 bytes and the closing
    // word lies well past what the box shows.
    show({longText});
    QVERIFY(!page_->findChild<QPlainTextEdit*>("1006")->toPlainText().contains("end"));
    copy()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(longText));
}

void ResultActionsTest::choiceSurvivesAnEncodingChange()
{
    show({"https://example.com/a", "b", "c"});
    // Index 1 is the first record, the only one of the three that is a web address, so the enabled
    // button tells which record is chosen.
    choice()->setCurrentIndex(1);
    QVERIFY(action()->isEnabled());
    page_->findChild<QComboBox*>("1018")->setCurrentIndex(0); // "UTF8编码"
    QCoreApplication::processEvents();
    QCOMPARE(choice()->currentIndex(), 1);
    QVERIFY(action()->isEnabled());
    // A new decode starts from the default choice again.
    show({"x", "y"});
    QCOMPARE(choice()->currentIndex(), 0);
}

void ResultActionsTest::webAddressOpensOnlyWhenAgreed_data()
{
    QTest::addColumn<bool>("agree");
    QTest::newRow("agreed") << true;
    QTest::newRow("declined") << false;
}

void ResultActionsTest::webAddressOpensOnlyWhenAgreed()
{
    QFETCH(bool, agree);
    agree_ = agree;
    const QString address = QStringLiteral("https://example.com/a/very/long/path/") +
                            QString(200, QLatin1Char('x')) + QStringLiteral("?q=1#end");
    show({address.toUtf8()});
    QCOMPARE(action()->text(), QStringLiteral("打开网址…"));
    QVERIFY(action()->isEnabled());
    action()->click();
    // The question is asked exactly once, with the address unshortened, whatever the answer; only
    // opened_ depends on agree.
    QCOMPARE(asked_, QStringList{address});
    QCOMPARE(opened_, agree ? QStringList{address} : QStringList{});
}

void ResultActionsTest::otherTextsAreNotOffered_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("javascript") << QByteArray("javascript:alert(1)");
    QTest::newRow("local file") << QByteArray("file:///etc/passwd");
    QTest::newRow("address among words") << QByteArray("visit https://example.com today");
}

void ResultActionsTest::otherTextsAreNotOffered()
{
    QFETCH(QByteArray, text);
    show({text});
    QVERIFY(!action()->isEnabled());
    action()->click();
    QVERIFY(asked_.isEmpty() && opened_.isEmpty());
}

void ResultActionsTest::wifiPasswordHiddenUntilAsked()
{
    show({"WIFI:T:WPA;S:Home Net;P:s3cret;;"});
    QCOMPARE(action()->text(), QStringLiteral("Wi-Fi 信息…"));
    action()->click();
    // The click must return with the dialog still open for this search to find it, so the dialog
    // cannot run a blocking loop of its own.
    WifiDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<WifiDialog*>(widget); found && found->isVisible())
            dialog = found;
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->findChild<QLabel*>("name")->text(), QStringLiteral("Home Net"));
    QCOMPARE(dialog->findChild<QLabel*>("security")->text(), QStringLiteral("WPA/WPA2"));
    QLineEdit* password = dialog->passwordField();
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The mask character depends on the style, so it is asked for instead of written out; s3cret
    // has six characters, hence six masks.
    QCOMPARE(
        password->displayText(),
        QString(6, QChar(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter))));
    dialog->findChild<QCheckBox*>("reveal")->click();
    QCOMPARE(password->displayText(), QStringLiteral("s3cret"));
    dialog->findChild<QPushButton*>("copyPassword")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("s3cret"));
    QVERIFY(opened_.isEmpty() && asked_.isEmpty());
    dialog->close();
}

void ResultActionsTest::openDialogShowsTheWholeAddress()
{
    const QString address = QStringLiteral("https://example.com/") + QString(400, QLatin1Char('y'));
    // Built directly, since the fixture's page has its confirmer replaced.
    OpenAddressDialog dialog(address);
    QCOMPARE(dialog.findChild<QPlainTextEdit*>("address")->toPlainText(), address);
}

QTEST_MAIN(ResultActionsTest)
#include "result_actions_test.moc"

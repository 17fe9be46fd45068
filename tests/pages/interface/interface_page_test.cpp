/*
 * Drives the page widget with simulated clicks and keystrokes and checks what it shows, emits,
 * reports and writes to pa.dat. Before each test, init resets the process-wide settings and app
 * folder, builds a page from them and installs a sink that appends each message to shown_. A test
 * then fills fields, clicks the enable box and reads the outcome from shown_, CurrentSettings() or
 * the file. The page takes its values at construction, so a test that changes the stored settings
 * has to build a new page.
 */
#include "pages/interface/interface_page.h"
#include "pages/interface/interface_settings.h"

#include "platform/app_dir.h"
#include "platform/ipv4_edit.h"
#include "platform/message.h"
#include "tests/common/small_tmpfs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One message as the sink received it. Focus is sampled at that moment, so a test can tell that
// the page moved it before reporting, not after.
struct Shown {
    QString text;
    MessageIcon icon;
    QString focusedName; // objectName of the page's focus widget when the message appeared
};

} // namespace

class InterfacePageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheDefaults();
    void showsAnAddressThatIsNotDottedAsAllOnes();
    void validatesInOrderAndMovesFocusFirst_data();
    void validatesInOrderAndMovesFocusFirst();
    void storesBlankAddressFieldsAsZeroAndPortsWithoutRangeCheck();
    void everyClickStoresAndTheBoxTogglesBack();
    void tickingSwitchesTheInterfaceOnAndIsRemembered();
    void aRefusedTickLeavesTheInterfaceOff();
    void fieldsTakeDigitsOnlyUpToTheirCaps();
    void storedValuesBeyondTheCapsAreShownAndKeptWhole();
    void aFailedSaveIsSaidWithFolderAndReason();

private:
    // The objectName is the decimal id as text. The lookup runs on the current page_, so a result
    // must not be kept across a rebuild of the page.
    QLineEdit* edit(int id) { return page_->findChild<QLineEdit*>(QString::number(id)); }
    Ipv4AddressEdit* address() { return page_->findChild<Ipv4AddressEdit*>("1065"); }
    QCheckBox* enable() { return page_->findChild<QCheckBox*>("1073"); }
    InterfaceSettings savedSettings() const;

    QTemporaryDir dir_;
    // Has no parent widget, so cleanup deletes it; a test that rebuilds the page must delete the
    // old one first.
    InterfacePage* page_ = nullptr;
    QList<Shown> shown_;
};

void InterfacePageTest::init()
{
    QVERIFY(dir_.isValid());
    SetAppDir(dir_.path());
    // dir_ outlives the single test, so files saved by the previous one would otherwise be found
    // here.
    QFile::remove(dir_.path() + "/pa.dat");
    QFile::remove(dir_.path() + "/qrtool.ini");
    CurrentSettings() = DefaultSettings();
    shown_.clear();
    page_ = new InterfacePage;
    // Captures this rather than the page, so the sink follows page_ when a test replaces it.
    SetMessageSink([this](QWidget*, const QString& text, MessageIcon icon) {
        QWidget* focus = page_->focusWidget();
        shown_.append({text, icon, focus ? focus->objectName() : QString()});
    });
    page_->show();
}

void InterfacePageTest::cleanup()
{
    delete page_;
    SetMessageSink({});
}

InterfaceSettings InterfacePageTest::savedSettings() const
{
    QFile file(dir_.path() + "/pa.dat");
    // Falls back to a value-initialised struct because QVERIFY and QCOMPARE return without a value
    // and cannot be used in a function that returns one.
    if (!file.open(QIODevice::ReadOnly) || file.size() != kSettingsFileSize)
        return InterfaceSettings{};
    return DeserializeSettings(file.readAll());
}

void InterfacePageTest::showsTheDefaults()
{
    QCOMPARE(address()->address(), 0x7F000001u);
    QCOMPARE(edit(1066)->text(), QString("4664"));
    QCOMPARE(edit(1067)->text(), QString("1"));
    QVERIFY(!enable()->isChecked());
}

void InterfacePageTest::showsAnAddressThatIsNotDottedAsAllOnes()
{
    // Changing the settings does not alter a page already built, so the one from init is replaced.
    delete page_;
    SetAddressText(CurrentSettings(), "localhost");
    page_ = new InterfacePage;
    page_->show();
    QCOMPARE(address()->address(), 0xFFFFFFFFu);
}

void InterfacePageTest::validatesInOrderAndMovesFocusFirst_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<bool>("blankAddress");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // The rows fix the order port, interval, address: "all empty" reports only the port, and
    // "interval empty" reports the interval although the address is blank too.
    QTest::newRow("port empty") << ""
                                << "5" << false << "请输入端口号码！"
                                << "1066";
    QTest::newRow("all empty") << ""
                               << "" << true << "请输入端口号码！"
                               << "1066";
    QTest::newRow("interval empty") << "80"
                                    << "" << true << "请输入发送间隔！"
                                    << "1067";
    // Focus lands on the child named field0, not on the address widget 1065 itself.
    QTest::newRow("address blank") << "80"
                                   << "5" << true << "请输入有效的IP地址！"
                                   << "field0";
}

void InterfacePageTest::validatesInOrderAndMovesFocusFirst()
{
    QFETCH(QString, port);
    QFETCH(QString, interval);
    QFETCH(bool, blankAddress);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    edit(1066)->setText(port);
    edit(1067)->setText(interval);
    if (blankAddress)
        address()->clear();
    QTest::mouseClick(enable(), Qt::LeftButton);

    // Exactly one message: checking stops at the first bad field, and nothing reaches the disk.
    QCOMPARE(shown_.size(), 1);
    QCOMPARE(shown_[0].text, message);
    QCOMPARE(shown_[0].icon, MessageIcon::Error);
    QCOMPARE(shown_[0].focusedName, focus);
    QVERIFY(!QFile::exists(dir_.path() + "/pa.dat"));
}

void InterfacePageTest::storesBlankAddressFieldsAsZeroAndPortsWithoutRangeCheck()
{
    // One filled field is enough for the address to be accepted; the three blank ones become 0,
    // giving 192.0.0.0. Port 70000 passes although it is above 65535, and so does an interval of
    // 0.
    address()->clear();
    address()->field(0)->setText("192");
    edit(1066)->setText("70000");
    edit(1067)->setText("0");
    QTest::mouseClick(enable(), Qt::LeftButton);

    QVERIFY(shown_.isEmpty());
    const InterfaceSettings saved = savedSettings();
    QCOMPARE(AddressText(saved), QByteArray("192.0.0.0"));
    QCOMPARE(saved.port, 70000);
    QCOMPARE(saved.repeatInterval, 0);
    QCOMPARE(AddressText(CurrentSettings()), QByteArray("192.0.0.0"));
}

void InterfacePageTest::everyClickStoresAndTheBoxTogglesBack()
{
    edit(1066)->setText("1000");
    QTest::mouseClick(enable(), Qt::LeftButton);
    QCOMPARE(savedSettings().port, 1000);
    QVERIFY(enable()->isChecked());

    // The second click unticks the box, yet it still stores the edited port: switching off saves
    // as well.
    edit(1066)->setText("2000");
    QTest::mouseClick(enable(), Qt::LeftButton);
    QCOMPARE(savedSettings().port, 2000);
    QVERIFY(!enable()->isChecked());
    QVERIFY(shown_.isEmpty());
}

void InterfacePageTest::aFailedSaveIsSaidWithFolderAndReason()
{
    SmallTmpfs disk("64k");
    if (!disk.ok())
        QSKIP(disk.reason().c_str());
    // Makes the save fail for a reason the message can name, which the text check below looks for.
    QVERIFY(disk.makeReadOnly());
    const QString folder = QString::fromStdString(disk.path());
    SetAppDir(folder);
    edit(1066)->setText("1000");
    QTest::mouseClick(enable(), Qt::LeftButton);
    // Put back before the checks, because a failing one leaves the function at once.
    SetAppDir(dir_.path());

    QCOMPARE(shown_.size(), 1);
    QCOMPARE(shown_[0].icon, MessageIcon::Warning);
    QVERIFY2(shown_[0].text.contains(QStringLiteral("pa.dat")) && shown_[0].text.contains(folder) &&
                 shown_[0].text.contains(QStringLiteral("磁盘只读")),
             qPrintable(shown_[0].text));
    // What the user confirmed holds for this run.
    QCOMPARE(CurrentSettings().port, 1000);
}

void InterfacePageTest::tickingSwitchesTheInterfaceOnAndIsRemembered()
{
    QSignalSpy switched(page_, &InterfacePage::interfaceSwitched);
    edit(1067)->setText("5");
    QTest::mouseClick(enable(), Qt::LeftButton);
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched[0][0].toBool(), true);
    QVERIFY(LoadInterfaceEnabled());
    // Never opened: size() looks the path up on each call, so the same object also measures the
    // file after the second save.
    QFile file(dir_.path() + "/pa.dat");
    QCOMPARE(file.size(), qint64(kSettingsFileSize)); // the on/off state is kept elsewhere
    QCOMPARE(savedSettings().repeatInterval, 5);

    // The next start shows it on.
    delete page_;
    page_ = new InterfacePage;
    page_->show();
    QVERIFY(enable()->isChecked());
    // The first spy watched the deleted page. This one starts after construction, so it counts
    // only the click.
    QSignalSpy switchedAgain(page_, &InterfacePage::interfaceSwitched);
    QTest::mouseClick(enable(), Qt::LeftButton);
    QCOMPARE(switchedAgain.count(), 1);
    QCOMPARE(switchedAgain[0][0].toBool(), false);
    QVERIFY(!LoadInterfaceEnabled());
    QCOMPARE(file.size(), qint64(kSettingsFileSize));
}

void InterfacePageTest::aRefusedTickLeavesTheInterfaceOff()
{
    QSignalSpy switched(page_, &InterfacePage::interfaceSwitched);
    edit(1066)->clear();
    QTest::mouseClick(enable(), Qt::LeftButton);
    QCOMPARE(shown_.size(), 1);
    QCOMPARE(shown_[0].text, QString("请输入端口号码！"));
    QVERIFY(!enable()->isChecked());
    // A refused click is not silent: it still emits once, with false, so listeners are told the
    // interface is off.
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched[0][0].toBool(), false);
    QVERIFY(!LoadInterfaceEnabled());
    QVERIFY(!QFile::exists(dir_.path() + "/pa.dat"));
}

void InterfacePageTest::fieldsTakeDigitsOnlyUpToTheirCaps()
{
    edit(1066)->clear();
    // The letter is dropped and the cap of six stops the 7, leaving 123456.
    QTest::keyClicks(edit(1066), "12a34567");
    QCOMPARE(edit(1066)->text(), QString("123456"));
    edit(1067)->clear();
    // The minus sign is dropped, then 9 and 8 fill the two places and the 7 is refused.
    QTest::keyClicks(edit(1067), "9-87");
    QCOMPARE(edit(1067)->text(), QString("98"));
}

void InterfacePageTest::storedValuesBeyondTheCapsAreShownAndKeptWhole()
{
    // pa.dat written by hand: "10.0.0.9", port 1234567, interval 100, little-endian.
    QByteArray bytes("10.0.0.9", 8);
    // Pads the eight characters to the 16-byte address; two four-byte numbers follow, 24 bytes in
    // all. 1234567 is 0x0012D687, stored as 87 d6 12 00.
    bytes.append(QByteArray(8, '\0'));
    bytes.append(QByteArray::fromHex("87d61200"));
    bytes.append(QByteArray::fromHex("64000000"));
    QFile file(dir_.path() + "/pa.dat");
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(kSettingsFileSize));
    // Closing flushes the buffered bytes, which LoadSettings needs to find on disk.
    file.close();
    QCOMPARE(LoadSettings(), 1);

    delete page_;
    page_ = new InterfacePage;
    page_->show();
    // Each value is one digit longer than can be typed. QLineEdit also cuts text set by code to
    // its maxLength, so a plain cap would show 123456 and 10, and the click would save those.
    QCOMPARE(edit(1066)->text(), QString("1234567"));
    QCOMPARE(edit(1067)->text(), QString("100"));
    QTest::mouseClick(enable(), Qt::LeftButton);
    QVERIFY(shown_.isEmpty());
    QCOMPARE(savedSettings().port, 1234567);
    QCOMPARE(savedSettings().repeatInterval, 100);
}

// Creates the QApplication that widgets need. The moc include follows because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_MAIN(InterfacePageTest)
#include "interface_page_test.moc"

// Pictures reach the decode page by drop, by Ctrl+V and by "打开图片", carried by Qt's own
// mime data and clipboard: each is shown, decoded and rendered like a camera result, and what
// cannot be read is said without losing the rest.
#include "capture/handoff/decode_frame.h"
#include "pages/decode/decode_page.h"
#include "pages/decode/picture_input.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "tests/capture/camera/test_frame_source.h"
#include "tests/common/picture_samples.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// The code sits at 50, 30 on a white 420 x 320 canvas. dropOfPictureData compares the shown
// picture with that size, so a change here has to be made there too.
QImage PictureWith(const QByteArray& text)
{
    QImage picture = WhitePicture(420, 320);
    PlaceCode(picture, CodePicture({text, 4}), 50, 30);
    return picture;
}

} // namespace

// Qt Test calls init before and cleanup after each test function and each data row, so a case
// starts with a new page, a new directory and empty counters. A slot ending in _data supplies the
// rows that the slot of the same name fetches. A test starts input through drop, a key press, the
// open button or DecodeFiles, calls settle, then compares the page with messages_ and sounds_.
class PictureInputTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dropOfFiles_data();
    void dropOfFiles();
    void manyFilesFillTheResultArea();
    void manyUnreadableFilesAreCountedNotAllListed();
    void dropOfPictureData();
    void dragWithoutPictureIsRefused();
    void pasteOfPicture_data();
    void pasteOfPicture();
    void pasteWithoutPicture();
    void openButtonDecodesChosenFiles();
    void nothingFoundReplacesEarlierResults();
    void newPictureCancelsTheOneBeingRead();

private:
    // Drops mime onto the page as the window system would; true when the drop was taken.
    bool drop(QMimeData* mime, QWidget* target = nullptr);
    // Waits for the decode and for its notification to be shown.
    void settle();
    // toPlainText separates lines with \n, so the expected texts here use \n where BuildResultText
    // produces \r\n.
    QString resultText() const { return resultBox()->toPlainText(); }
    QPlainTextEdit* resultBox() const
    {
        // The box is found by its object name, the decimal form of IDC_RESULT. findChild returns
        // null when no child carries that name.
        return page_->findChild<QPlainTextEdit*>(QString::number(DecodePage::IDC_RESULT));
    }
    QString file(const QString& name) const { return dir_->filePath(name); }

    // Declared before page_, so it is destroyed after it, and the directory outlasts the page.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<DecodePage> page_;
    QStringList messages_;
    int sounds_ = 0;
};

void PictureInputTest::init()
{
    // Assigning a new directory destroys the one of the previous case, which deletes its files.
    dir_ = std::make_unique<QTemporaryDir>();
    SetAppDir(dir_->path());
    messages_.clear();
    sounds_ = 0;
    // The sink captures this, so cleanup replaces it before the fixture can go away.
    SetMessageSink([this](QWidget*, const QString& text, MessageIcon) { messages_ << text; });
    page_ = std::make_unique<DecodePage>(std::make_unique<TestFrameSource>(QStringList{"Cam"}),
                                         [this] { ++sounds_; });
    // With the timer stopped, its ticks cannot change the page between a test's steps.
    page_->tickTimer()->stop();
    SetNotifyTarget(page_.get());
    page_->show();
    // Keyboard focus takes effect in an active window, and the paste tests depend on it for their
    // key presses.
    QVERIFY(QTest::qWaitForWindowActive(page_.get()));

    QVERIFY(PictureWith("first file").save(file("first.png")));
    // The null format lets QImage choose JPEG from the suffix; 95 is the quality, on a scale up to
    // 100.
    QVERIFY(PictureWith("second file").save(file("second.jpg"), nullptr, 95));
    QVERIFY(WhitePicture(300, 200).save(file("blank.bmp")));
    // The written text is flushed when notes goes out of scope at the end of init, before the test
    // function opens the file.
    QFile notes(file("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture\n");
}

void PictureInputTest::cleanup()
{
    page_.reset();
    SetNotifyTarget(nullptr);
    SetMessageSink({});
    // The clipboard belongs to the whole process, so what one paste test put there would otherwise
    // still be there for the next.
    QGuiApplication::clipboard()->clear();
}

// The events borrow mime without owning it, so callers can keep it on the stack. Both are sent
// synchronously to the centre of target, or of the page when target is null.
bool PictureInputTest::drop(QMimeData* mime, QWidget* target)
{
    target = target ? target : page_.get();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A refused enter ends the drag, as in a real session, where a widget that declined it gets no
    // drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

void PictureInputTest::settle()
{
    // The order matters: the decode has to end first, so that its notification is already queued
    // when the events are processed.
    page_->pictureInput()->WaitForDecodes();
    QCoreApplication::processEvents();
}

void PictureInputTest::dropOfFiles_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("unreadable"); // named in the message

    QTest::newRow("one file") << QStringList{"first.png"}
                              << QStringLiteral("解码信息 1 :\nfirst file\n") << QStringList{};
    // The numbers count codes found, not files: blank.bmp yields none, so second.jpg becomes
    // record 2.
    QTest::newRow("two files, results in order")
        << QStringList{"first.png", "blank.bmp", "second.jpg"}
        << QStringLiteral("解码信息 1 :\nfirst file\n解码信息 2 :\nsecond file\n") << QStringList{};
    // Two kinds of failure share one message: notes.txt exists but is no picture, and gone.png is
    // not created at all.
    QTest::newRow("an unreadable file loses nothing else")
        << QStringList{"notes.txt", "second.jpg", "gone.png"}
        << QStringLiteral("解码信息 1 :\nsecond file\n") << QStringList{"notes.txt", "gone.png"};
}

void PictureInputTest::dropOfFiles()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QFETCH(QStringList, unreadable);
    QList<QUrl> urls;
    for (const QString& name : names)
        urls << QUrl::fromLocalFile(file(name));
    QMimeData mime;
    mime.setUrls(urls);
    QVERIFY(drop(&mime));
    // Checked before settle, while the outcome still waits for the event loop.
    QCOMPARE(page_->cursor().shape(), Qt::BusyCursor);
    settle();
    QCOMPARE(page_->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(resultText(), text);
    // One sound for the whole drop, however many files it held or failed to read.
    QCOMPARE(sounds_, 1);
    QVERIFY(page_->pictureShown());
    QVERIFY(!page_->shownPicture().IsEmpty());
    // A failed comparison leaves the function, so front() below is not reached with an empty list.
    QCOMPARE(messages_.size(), unreadable.isEmpty() ? 0 : 1);
    for (const QString& name : unreadable)
        QVERIFY2(messages_.front().contains(file(name)), qPrintable(messages_.front()));
}

void PictureInputTest::manyUnreadableFilesAreCountedNotAllListed()
{
    // 5,000 files that are not pictures: one message of ten names and the count, in Chinese.
    QList<QUrl> urls;
    // The same path is repeated, and the count expected below shows that duplicates are not
    // merged.
    for (int i = 0; i < 5000; ++i)
        urls << QUrl::fromLocalFile(file(QStringLiteral("notes.txt")));
    QMimeData mime;
    mime.setUrls(urls);
    QVERIFY(drop(&mime));
    settle();
    QCOMPARE(messages_.size(), 1);
    const QStringList lines = messages_.front().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines[0],
             QStringLiteral("不是可识别的图片：%1").arg(file(QStringLiteral("notes.txt"))));
    QCOMPARE(lines[10], QStringLiteral("…等 5000 个文件"));
}

void PictureInputTest::manyFilesFillTheResultArea()
{
    // Twelve files of one code each: the first eight fill the result area's records.
    QList<QUrl> urls;
    for (int i = 1; i <= 12; ++i) {
        const QString name = file(QStringLiteral("many%1.png").arg(i));
        QVERIFY(PictureWith("code " + QByteArray::number(i)).save(name));
        urls << QUrl::fromLocalFile(name);
    }
    QMimeData mime;
    mime.setUrls(urls);
    QVERIFY(drop(&mime));
    settle();
    QVERIFY(resultText().contains(QStringLiteral("解码信息 8 :\ncode 8\n")));
    QVERIFY(!resultText().contains(QStringLiteral("解码信息 9")));
    // Codes 9 to 12 are left out without a message.
    QVERIFY(messages_.isEmpty());
}

void PictureInputTest::dropOfPictureData()
{
    // As a browser drags a picture: the data itself, onto the result box.
    QMimeData mime;
    mime.setImageData(PictureWith("dragged picture"));
    // In a scroll area such as QPlainTextEdit the viewport lies under the mouse and receives the
    // drag, so it is the target.
    QVERIFY(drop(&mime, resultBox()->viewport()));
    settle();
    QCOMPARE(resultText(), QStringLiteral("解码信息 1 :\ndragged picture\n"));
    QCOMPARE(page_->shownPicture().NaturalSize(), QSize(420, 320));
}

void PictureInputTest::dragWithoutPictureIsRefused()
{
    QMimeData mime;
    mime.setText(QStringLiteral("just words"));
    QVERIFY(!drop(&mime));
    QMimeData remote;
    // A URL alone is not enough: this one names no local file, so the drag is refused.
    remote.setUrls({QUrl(QStringLiteral("https://example.com/code.png"))});
    QVERIFY(!drop(&remote));
    // The help text is still in place, so neither refused drag touched the result box.
    QCOMPARE(resultText(), DecodePage::HelpText().replace("\r\n", "\n"));
}

void PictureInputTest::pasteOfPicture_data()
{
    QTest::addColumn<bool>("inResultBox");
    QTest::newRow("focus on the page") << false;
    QTest::newRow("focus in the result box") << true;
}

void PictureInputTest::pasteOfPicture()
{
    QFETCH(bool, inResultBox);
    QGuiApplication::clipboard()->setImage(PictureWith("pasted picture"));
    // The cast gives both branches one type, since the two widget pointers do not convert to each
    // other.
    QWidget* target =
        inResultBox ? static_cast<QWidget*>(resultBox()) : page_->pictureInput()->openButton();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    settle();
    QCOMPARE(resultText(), QStringLiteral("解码信息 1 :\npasted picture\n"));
    QVERIFY(messages_.isEmpty());
}

void PictureInputTest::pasteWithoutPicture()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("words"));
    page_->pictureInput()->openButton()->setFocus();
    QTest::keyClick(page_->pictureInput()->openButton(), Qt::Key_V, Qt::ControlModifier);
    // Compared without settle: the message has to appear during the key press itself.
    QCOMPARE(messages_, QStringList{QStringLiteral("剪贴板中没有图片")});
    // In the result box text is pasted as text.
    resultBox()->setFocus();
    // The pasted text goes in at the cursor, so the cursor must be at the end for endsWith to
    // hold.
    resultBox()->moveCursor(QTextCursor::End);
    QTest::keyClick(resultBox(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(resultText().endsWith(QStringLiteral("words")));
    // Still the one message from the first key press; pasting into the box added none.
    QCOMPARE(messages_.size(), 1);
}

void PictureInputTest::openButtonDecodesChosenFiles()
{
    // The chooser stands in for the file dialog, so the click returns without waiting for a user.
    // It lists second.jpg first, and the results must follow that order.
    page_->pictureInput()->setFileChooser([this](QWidget*) {
        return QStringList{file("second.jpg"), file("first.png")};
    });
    page_->pictureInput()->openButton()->click();
    settle();
    QCOMPARE(resultText(), QStringLiteral("解码信息 1 :\nsecond file\n解码信息 2 :\nfirst file\n"));
    // Cancelling the dialog changes nothing.
    page_->pictureInput()->setFileChooser([](QWidget*) { return QStringList{}; });
    page_->pictureInput()->openButton()->click();
    settle();
    // The one sound comes from the first click; the empty choice started no decode that sounded.
    QCOMPARE(sounds_, 1);
}

void PictureInputTest::nothingFoundReplacesEarlierResults()
{
    page_->pictureInput()->DecodeFiles({file("first.png")});
    settle();
    page_->pictureInput()->DecodeFiles({file("blank.bmp")});
    settle();
    QCOMPARE(resultText(), QStringLiteral("无解码内容"));
    // 300 x 200 is the size of blank.bmp, so the picture is replaced even when it holds no code.
    QCOMPARE(page_->shownPicture().NaturalSize(), QSize(300, 200));
}

void PictureInputTest::newPictureCancelsTheOneBeingRead()
{
    // A large picture whose small code only the last full-resolution tile finds: reading it
    // takes a while, and a picture asked for meanwhile is what the user wants to see.
    QImage large = WhitePicture(4000, 3000);
    PlaceCode(large, CodePicture({"large picture", 3}), 3700, 2700);
    QVERIFY(large.save(file("large.png")));
    page_->pictureInput()->DecodeFiles({file("large.png")});
    // No events are processed between the two calls, so the large picture's result cannot have
    // been shown before the second request.
    page_->pictureInput()->DecodeFiles({file("first.png")});
    settle();
    QCOMPARE(resultText(), QStringLiteral("解码信息 1 :\nfirst file\n"));
    QCOMPARE(sounds_, 1); // the large picture's result was never shown
}

// Supplies main, which creates the application and runs the slots. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PictureInputTest)
#include "picture_input_test.moc"

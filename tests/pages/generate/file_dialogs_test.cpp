/*
 * Opens the real file dialogs behind ChoosePictureSaveName and ChooseSaveFolder and operates them
 * from inside their modal loop. Each test first queues an action with WhenDialogShows, then makes
 * the call that blocks; the action inspects the dialog and accepts or rejects it, which lets the
 * call return. Queuing after the call would leave the dialog open for good.
 */
#include "pages/generate/file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs action on the file dialog once it is up, from inside its modal loop.
void WhenDialogShows(std::function<void(QFileDialog*)> action)
{
    // A zero timer fires only when an event loop runs, and here that is the dialog's own. The
    // action is captured by copy because the timer outlives this call.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            WhenDialogShows(action); // not up yet: try again on the next turn
            return;
        }
        action(dialog);
    });
}

} // namespace

// One temporary folder serves all the tests in the class, so the names they enter live side by
// side in it.
class FileDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void saveDialogOffersQrPicAsJpeg();
    void saveDialogCancelGivesNothing();
    void saveDialogPngAndSvgFiltersGiveTheirExtension_data();
    void saveDialogPngAndSvgFiltersGiveTheirExtension();
    void folderBrowserPicksFolders();

private:
    QTemporaryDir dir_;
};

void FileDialogsTest::saveDialogOffersQrPicAsJpeg()
{
    const QString entered = dir_.filePath("a");

    // The flags start with the opposite of the expected values, so the checks fail if the action
    // never ran.
    QString offeredName;
    QStringList filters;
    bool confirms = true;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    WhenDialogShows([&](QFileDialog* dialog) {
        offeredName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        filters = dialog->nameFilters();
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        mode = dialog->acceptMode();
        // The folder is set before the name so that the dialog is already showing the place where
        // the name is entered.
        dialog->setDirectory(dir_.path());
        dialog->selectFile(entered);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its override
    });
    const QString chosen = ChoosePictureSaveName(nullptr);

    QCOMPARE(offeredName, QStringLiteral("qr_pic"));
    QCOMPARE(filters,
             (QStringList{QStringLiteral("图片文件(*.jpg)"), QStringLiteral("PNG 图片(*.png)"),
                          QStringLiteral("SVG 矢量图(*.svg)")}));
    QVERIFY(!confirms); // the page asks about the file it really writes, name + ".jpg"
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QCOMPARE(chosen, entered); // no extension added by the dialog
}

void FileDialogsTest::saveDialogCancelGivesNothing()
{
    WhenDialogShows([](QFileDialog* dialog) { dialog->reject(); });
    // An empty string is the sign of a cancelled dialog, and callers must check for it before
    // using the name.
    QCOMPARE(ChoosePictureSaveName(nullptr), QString());
}

// PNG and SVG names leave the dialog complete, while a JPEG name stays as entered because the page
// appends ".jpg" itself.
void FileDialogsTest::saveDialogPngAndSvgFiltersGiveTheirExtension_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("png added") << "PNG 图片(*.png)"
                               << "a"
                               << "a.png";
    // The extension is compared without regard to case, so b.PNG does not become b.PNG.png.
    QTest::newRow("png kept") << "PNG 图片(*.png)"
                              << "b.PNG"
                              << "b.PNG";
    // An extension of another type is kept as part of the name: c.jpg under the SVG filter gives
    // c.jpg.svg.
    QTest::newRow("svg added") << "SVG 矢量图(*.svg)"
                               << "c.jpg"
                               << "c.jpg.svg";
    QTest::newRow("jpeg as entered") << "图片文件(*.jpg)"
                                     << "d"
                                     << "d";
}

void FileDialogsTest::saveDialogPngAndSvgFiltersGiveTheirExtension()
{
    QFETCH(QString, filter);
    QFETCH(QString, entered);
    QFETCH(QString, chosen);
    WhenDialogShows([&](QFileDialog* dialog) {
        dialog->setDirectory(dir_.path());
        // The filter is chosen before the dialog is accepted, since it decides which extension the
        // result gets.
        dialog->selectNameFilter(filter);
        dialog->selectFile(dir_.filePath(entered));
        static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(ChoosePictureSaveName(nullptr), dir_.filePath(chosen));
}

void FileDialogsTest::folderBrowserPicksFolders()
{
    QString title;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QString startedIn;
    const QString wanted = dir_.filePath("out");
    // The browser accepts existing folders, so the one to be picked is created beforehand.
    QVERIFY(QDir().mkpath(wanted));
    WhenDialogShows([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        mode = dialog->fileMode();
        startedIn = dialog->directory().absolutePath();
        dialog->setDirectory(wanted);
        dialog->selectFile(wanted);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its override
    });
    const QString chosen = ChooseSaveFolder(nullptr, dir_.path());

    QCOMPARE(title, QStringLiteral("请选择文件保存目录"));
    QCOMPARE(mode, QFileDialog::Directory);
    // Both sides are made absolute, so a difference in how the path is written does not matter.
    QCOMPARE(startedIn, QDir(dir_.path()).absolutePath());
    QCOMPARE(QDir(chosen).absolutePath(), QDir(wanted).absolutePath());

    // The first dialog used up its action, so a second one is queued to cancel this call.
    WhenDialogShows([](QFileDialog* dialog) { dialog->reject(); });
    QCOMPARE(ChooseSaveFolder(nullptr, dir_.path()), QString());
}

// The include that follows brings in the moc output for the class above, which is defined in this
// .cpp file and not in a header.
QTEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"

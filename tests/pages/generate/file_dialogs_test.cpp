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

class FileDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void saveDialogOffersQrPicAsJpeg();
    void saveDialogCancelGivesNothing();
    void folderBrowserPicksFolders();

private:
    QTemporaryDir dir_;
};

void FileDialogsTest::saveDialogOffersQrPicAsJpeg()
{
    const QString entered = dir_.filePath("a");

    QString offeredName;
    QStringList filters;
    bool confirms = true;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    WhenDialogShows([&](QFileDialog* dialog) {
        offeredName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        filters = dialog->nameFilters();
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        mode = dialog->acceptMode();
        dialog->setDirectory(dir_.path());
        dialog->selectFile(entered);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its override
    });
    const QString chosen = ChooseJpegSaveName(nullptr);

    QCOMPARE(offeredName, QStringLiteral("qr_pic"));
    QCOMPARE(filters, QStringList{QStringLiteral("图片文件(*.jpg)")});
    QVERIFY(!confirms); // the page asks about the file it really writes, name + ".jpg"
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QCOMPARE(chosen, entered); // no extension added by the dialog
}

void FileDialogsTest::saveDialogCancelGivesNothing()
{
    WhenDialogShows([](QFileDialog* dialog) { dialog->reject(); });
    QCOMPARE(ChooseJpegSaveName(nullptr), QString());
}

void FileDialogsTest::folderBrowserPicksFolders()
{
    QString title;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QString startedIn;
    const QString wanted = dir_.filePath("out");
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
    QCOMPARE(startedIn, QDir(dir_.path()).absolutePath());
    QCOMPARE(QDir(chosen).absolutePath(), QDir(wanted).absolutePath());

    WhenDialogShows([](QFileDialog* dialog) { dialog->reject(); });
    QCOMPARE(ChooseSaveFolder(nullptr, dir_.path()), QString());
}

QTEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"

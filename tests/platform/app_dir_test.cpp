// Where the working files go: beside the executable when that folder may be written, otherwise in
// the user's own data folder.
#include "platform/app_dir.h"
#include "platform/atomic_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder nobody may write: a read-only mount for root (who ignores mode bits), mode 0555
// for anyone else.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(path)
    {
        QDir().mkpath(path_);
        const QByteArray native = QFile::encodeName(path_);
        if (::geteuid() == 0)
            mounted_ = ::mount("tmpfs", native.constData(), "tmpfs", MS_RDONLY, "size=16k") == 0;
        else
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~ReadOnlyFolder()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        else
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool usable() const { return mounted_ || ::geteuid() != 0; }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    QString path_;
    bool mounted_ = false;
};

// The permission bits of path, as ls shows them.
unsigned ModeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Makes binDir look like an installed copy's: <prefix>/bin with the desktop entry in
// <prefix>/share/applications.
void InstallDesktopEntryBeside(const QString& binDir)
{
    QDir().mkpath(binDir);
    const QString applications = binDir + QStringLiteral("/../share/applications");
    QDir().mkpath(applications);
    QFile entry(applications + QStringLiteral("/cn.lanqiong.qrtool.desktop"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
}

} // namespace

class AppDirTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void workingFolderFollowsTheExecutablesFolder_data();
    void workingFolderFollowsTheExecutablesFolder();
    void existingUserFolderKeepsItsPermissions();
    void uncreatableUserFolderFailsAtTheFirstWrite();

private:
    QString userFolder() const { return root_->filePath(QStringLiteral("data/qrtool")); }

    std::unique_ptr<QTemporaryDir> root_;
    QByteArray savedDataHome_;
};

void AppDirTest::init()
{
    // The program's own name, which decides the per-user folder's name.
    QCoreApplication::setApplicationName(QStringLiteral("qrtool"));
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    savedDataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(root_->filePath(QStringLiteral("data"))));
}

void AppDirTest::cleanup()
{
    qputenv("XDG_DATA_HOME", savedDataHome_);
    root_.reset();
}

void AppDirTest::workingFolderFollowsTheExecutablesFolder_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("expectBeside");
    QTest::newRow("build tree, writable") << "writable" << true;
    QTest::newRow("portable copy, trailing slash") << "writable/" << true;
    QTest::newRow("read-only folder") << "read-only" << false;
    QTest::newRow("installed bin folder, even when writable") << "installed" << false;
}

void AppDirTest::workingFolderFollowsTheExecutablesFolder()
{
    QFETCH(QString, layout);
    QFETCH(bool, expectBeside);

    const QString exeDir = root_->filePath(QStringLiteral("bin"));
    QDir().mkpath(exeDir);
    std::unique_ptr<ReadOnlyFolder> readOnly;
    if (layout == QLatin1String("read-only")) {
        readOnly = std::make_unique<ReadOnlyFolder>(exeDir);
        if (!readOnly->usable())
            QSKIP("no read-only mount for root here");
    }
    if (layout == QLatin1String("installed"))
        InstallDesktopEntryBeside(exeDir);
    const QString given = layout.endsWith(QLatin1Char('/')) ? exeDir + QLatin1Char('/') : exeDir;

    ComputeAppDir(given);

    // A portable copy this user may not write shares its folder's files as starting values.
    QCOMPARE(SharedAppDir(), layout == QLatin1String("read-only") ? exeDir : QString());
    if (expectBeside) {
        QCOMPARE(AppDir(), exeDir);
        QCOMPARE(AppFile("/pa.dat"), exeDir + QStringLiteral("/pa.dat"));
        QVERIFY(!QFileInfo::exists(userFolder()));
    } else {
        QCOMPARE(AppDir(), userFolder());
        // Created on first use, for this user only.
        QVERIFY(QFileInfo(userFolder()).isDir());
        QCOMPARE(ModeOf(userFolder()), 0700u);
        QCOMPARE(WriteFileAtomically(AppFile("/pa.dat"), "settings"), 0);
    }
}

void AppDirTest::existingUserFolderKeepsItsPermissions()
{
    QDir().mkpath(userFolder());
    ::chmod(QFile::encodeName(userFolder()).constData(), 0750);

    const QString exeDir = root_->filePath(QStringLiteral("bin"));
    InstallDesktopEntryBeside(exeDir);
    ComputeAppDir(exeDir);

    QCOMPARE(AppDir(), userFolder());
    QCOMPARE(ModeOf(userFolder()), 0750u);
}

void AppDirTest::uncreatableUserFolderFailsAtTheFirstWrite()
{
    const QString blocked = root_->filePath(QStringLiteral("data"));
    ReadOnlyFolder readOnly(blocked);
    if (!readOnly.usable())
        QSKIP("no read-only mount for root here");
    const QString exeDir = root_->filePath(QStringLiteral("bin"));
    InstallDesktopEntryBeside(exeDir);

    ComputeAppDir(exeDir);

    // Still the user's folder (the message at the first write names it), never the bin folder.
    QCOMPARE(AppDir(), userFolder());
    QVERIFY(!QFileInfo::exists(userFolder()));
    QVERIFY(WriteFileAtomically(AppFile("/qr.jpg"), "picture") != 0);
    QVERIFY(!QFileInfo::exists(exeDir + QStringLiteral("/qr.jpg")));
}

QTEST_GUILESS_MAIN(AppDirTest)
#include "app_dir_test.moc"

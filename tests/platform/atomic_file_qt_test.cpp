/*
 * Checks through Qt paths that an atomic write replaces a file whole and reports failure as an
 * errno value, with 0 for success.
 */
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

class AtomicFileQtTest : public QObject {
    Q_OBJECT

private slots:
    void atomicWriteReplacesTheFile();
    void atomicWriteIntoMissingFolderFails();
};

void AtomicFileQtTest::atomicWriteReplacesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/file.bin";
    // The longer content goes first, so any bytes left over after "short" would show.
    QCOMPARE(WriteFileAtomically(path, QByteArray(100, 'a')), 0);
    QCOMPARE(WriteFileAtomically(path, "short"), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("short"));
    // No temporary file may remain listed beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"file.bin"});
}

void AtomicFileQtTest::atomicWriteIntoMissingFolderFails()
{
    QTemporaryDir dir;
    QCOMPARE(WriteFileAtomically(dir.path() + "/missing/file.bin", "x"), ENOENT);
}

QTEST_GUILESS_MAIN(AtomicFileQtTest)
#include "atomic_file_qt_test.moc"

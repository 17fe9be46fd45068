// The history store over real SQLite files: recording and de-duplication, search across the
// interpretations of the bytes, export, and what happens when the file is damaged, read-only
// or on a full disk.

#include "pages/history/history_store.h"

#include "platform/gbk.h"
#include "tests/common/small_tmpfs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

constexpr std::int64_t kT0 = 1'760'000'000'000; // a fixed moment, in milliseconds

class HistoryStoreTest : public testing::Test {
protected:
    // The store's signals reach the tests through Qt's event processing, which needs an
    // application object. It is made once and kept for the whole run; the check matters because
    // this function runs again for the derived RepeatWindow suite. The arguments are static
    // because QCoreApplication keeps referring to them.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "history_store_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    QString dbPath() const { return dir_.filePath("history.sqlite3"); }

    // Version 2 and level 1 are the same for all entries, and later checks count on them: the
    // export has to show them as "2" and "M".
    static HistoryEntry Entry(HistorySource source, const QByteArray& bytes, std::int64_t timeMs,
                              const QString& file = {})
    {
        HistoryEntry entry;
        entry.source = source;
        entry.bytes = bytes;
        entry.version = 2;
        entry.level = 1;
        entry.file = file;
        entry.timeMs = timeMs;
        return entry;
    }

    // The bytes of the matching entries, newest first. A start of 0 means from the newest, and a
    // limit of -1 means no limit.
    static QList<QByteArray> AllBytes(HistoryStore& store, const QString& needle = {})
    {
        QList<QByteArray> all;
        for (const HistoryRow& row : store.Fetch(needle, 0, -1))
            all.append(row.bytes);
        return all;
    }

    // GoogleTest builds a new fixture for each test, so each one has a folder of its own, removed
    // at the end.
    QTemporaryDir dir_;
};

TEST_F(HistoryStoreTest, KeepsWhatWasRecordedInAPrivateVersionedFile)
{
    {
        HistoryStore store(dbPath());
        // The length is given because the text contains a zero byte, at which a plain C string
        // would end.
        store.Record(Entry(HistorySource::Picture, QByteArray("a\0b", 3), kT0, "/tmp/photo.png"));
        store.Record(Entry(HistorySource::Generated, ToGbk("中文"), kT0 + 1, "/x/qr.jpg"));
        // The block ends right after this and closes the store, so what is read below has to come
        // from the file.
        store.Flush();
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dbPath()).constData(), &info), 0);
    // The mask leaves the permission bits alone: read and write for the owner and nothing for
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    HistoryStore reopened(dbPath());
    reopened.Flush();
    const std::vector<HistoryRow> rows = reopened.Fetch({}, 0, -1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].source, HistorySource::Generated); // newest first
    EXPECT_EQ(rows[0].bytes, ToGbk("中文"));
    EXPECT_EQ(rows[0].file, "/x/qr.jpg");
    EXPECT_EQ(rows[1].bytes, QByteArray("a\0b", 3)) << "bytes kept whole, zero included";
    EXPECT_EQ(rows[1].file, "/tmp/photo.png");
    EXPECT_EQ(rows[1].version, 2);
    EXPECT_EQ(rows[1].level, 1);
    EXPECT_EQ(rows[1].firstSeenMs, kT0);
    EXPECT_EQ(rows[1].count, 1);

    // A separate connection under its own name, so it cannot replace the default connection or one
    // the store uses.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
    db.setDatabaseName(dbPath());
    ASSERT_TRUE(db.open());
    {
        // The inner block destroys the query before the connection is removed; Qt complains about
        // a connection that is removed while a query still uses it.
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("PRAGMA user_version") && query.next());
        EXPECT_EQ(query.value(0).toInt(), 1);
        ASSERT_TRUE(query.exec("PRAGMA journal_mode") && query.next());
        // Write-ahead mode is stored in the database file itself, which is why a different
        // connection can see it.
        EXPECT_EQ(query.value(0).toString(), "wal");
    }
    db.close();
    // Drops the last handle on the connection, which has to be gone before removeDatabase().
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("inspect");
}

TEST_F(HistoryStoreTest, ALinkAtTheDatabaseOrItsJournalsIsNotFollowed)
{
    const QString elsewhere = dir_.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The database and both of its side files are tried, since SQLite would open or create any of
    // the three by name.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        // The two kinds of link fail differently: following a dangling one would create the
        // target, and following the other would write into a file that exists.
        for (const bool dangling : {true, false}) {
            const QString target = elsewhere + "/target";
            QFile::remove(target);
            if (!dangling) {
                QFile file(target);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
            const QString link = dbPath() + suffix;
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                                QFile::encodeName(link).constData()),
                      0);
            {
                HistoryStore store(dbPath());
                QSignalSpy paused(&store, &HistoryStore::recordingPaused);
                store.Record(Entry(HistorySource::Camera, "secret text", kT0));
                store.Flush();
                // Delivers the pause signal if it was queued for this thread; without it the spy
                // could still be empty.
                QCoreApplication::processEvents();
                EXPECT_TRUE(store.paused());
                EXPECT_EQ(paused.count(), 1);
                EXPECT_TRUE(store.pauseMessage().contains("链接"))
                    << store.pauseMessage().toStdString();
                // Reading and exporting refuse the link as well, so nothing is taken from where it
                // points.
                EXPECT_TRUE(store.Fetch({}, 0, -1).empty());
                EXPECT_FALSE(store.ExportCsv(dir_.filePath("out.csv"), {}, 1).isEmpty());
            }
            EXPECT_EQ(QFileInfo::exists(target), !dangling) << "nothing made where it points";
            if (!dangling) {
                // Still as empty as it was made, so the recorded text did not go through the link.
                EXPECT_EQ(QFileInfo(target).size(), 0);
            }
            // The link itself also stays in place; it is neither replaced nor moved aside.
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            QFile::remove(link);
            // In the rounds for the side files a real database may have been created next to the
            // link, so it is cleared too before the next round.
            QFile::remove(dbPath());
        }
    }
}

TEST_F(HistoryStoreTest, EveryFileOfTheStoreIsTheUsersAlone)
{
    HistoryStore store(dbPath());
    store.Record(Entry(HistorySource::Camera, "private", kT0));
    store.Flush();
    EXPECT_FALSE(store.Fetch({}, 0, -1).empty()); // the reader's connection is open as well
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat info {};
        // Checked while the store is open, because SQLite normally deletes the two side files when
        // the last connection closes.
        ASSERT_EQ(::stat(QFile::encodeName(dbPath() + suffix).constData(), &info), 0) << suffix;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
    }
}

// One pair of recordings for the repeat rule: where each comes from, how far apart they are,
// whether the bytes agree and how many rows should result.
struct RepeatCase {
    const char* name;
    HistorySource firstSource;
    HistorySource secondSource;
    std::int64_t gapMs;
    bool sameBytes;
    int rows; // rows after both
};

class RepeatWindow : public HistoryStoreTest, public testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatWindow, SameBytesFromTheSameDecodeSourceCountOnce)
{
    const RepeatCase& c = GetParam();
    HistoryStore store(dbPath());
    store.Record(Entry(c.firstSource, "text", kT0));
    store.Record(Entry(c.secondSource, c.sameBytes ? "text" : "other", kT0 + c.gapMs));
    store.Flush();
    const std::vector<HistoryRow> rows = store.Fetch({}, 0, -1);
    ASSERT_EQ(int(rows.size()), c.rows);
    // A merged pair keeps the time of the first sighting and takes the time of the second as last
    // seen.
    if (c.rows == 1) {
        EXPECT_EQ(rows[0].count, 2);
        EXPECT_EQ(rows[0].firstSeenMs, kT0);
        EXPECT_EQ(rows[0].lastSeenMs, kT0 + c.gapMs);
    }
}

// The window includes its edge: 9,999 ms and 10,000 ms apart count as one row, 10,001 ms as two. A
// different source or different bytes always give a second row here, and generated codes are not
// merged even when they are equal and only 1 s apart.
INSTANTIATE_TEST_SUITE_P(Cases, RepeatWindow,
                         testing::Values(RepeatCase{"CameraWithinWindow", HistorySource::Camera,
                                                    HistorySource::Camera, 9'999, true, 1},
                                         RepeatCase{"ScreenAtWindowEdge", HistorySource::Screen,
                                                    HistorySource::Screen, 10'000, true, 1},
                                         RepeatCase{"CameraAfterWindow", HistorySource::Camera,
                                                    HistorySource::Camera, 10'001, true, 2},
                                         RepeatCase{"OtherSource", HistorySource::Camera,
                                                    HistorySource::Picture, 1'000, true, 2},
                                         RepeatCase{"OtherBytes", HistorySource::Camera,
                                                    HistorySource::Camera, 1'000, false, 2},
                                         RepeatCase{"GeneratedTwice", HistorySource::Generated,
                                                    HistorySource::Generated, 1'000, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryStoreTest, TimedDecodeOfOneCodeKeepsOneRowWhileItStaysInView)
{
    HistoryStore store(dbPath());
    // A code in view, read every 3 s for a minute: each sighting is within 10 s of the last.
    for (int i = 0; i < 20; ++i)
        store.Record(Entry(HistorySource::Camera, "shelf 12", kT0 + i * 3'000));
    store.Flush();
    const std::vector<HistoryRow> rows = store.Fetch({}, 0, -1);
    // The sightings span 57 s, much more than the window. Were it measured from the first
    // sighting, the one at 12 s would begin a second row; one row shows that it is measured from
    // the latest.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].count, 20);
    EXPECT_EQ(rows[0].lastSeenMs, kT0 + 19 * 3'000);
}

TEST_F(HistoryStoreTest, SearchIsCaseInsensitiveOverEveryInterpretation)
{
    HistoryStore store(dbPath());
    const QByteArray utf8 = QString("北京 Hello").toUtf8();
    const QByteArray gbk = ToGbk("上海 Shanghai");
    const QByteArray percent = "100% sure_";
    // Folding the case of this one takes more than SQLite's built-in functions, which by default
    // fold ASCII letters only.
    const QByteArray accented = QString("ÄRGER").toUtf8();
    // All have the same time and source, but different bytes, so they stay four rows.
    for (const QByteArray& bytes : {utf8, gbk, percent, accented})
        store.Record(Entry(HistorySource::Picture, bytes, kT0));
    store.Flush();

    struct Search {
        const char* needle;
        QList<QByteArray> found; // newest first
    };
    // The needles "%" and "_" are wildcards to SQL's LIKE. Taken that way, each would find all
    // four entries instead of the one that contains the character.
    const Search searches[] = {
        {"hello", {utf8}},                    // case folded
        {"北京", {utf8}},                     // the UTF-8 reading
        {"上海", {gbk}},                      // the GBK reading
        {"SHANGHAI", {gbk}},                  // case folded in the GBK reading
        {"ärger", {accented}},                // beyond ASCII
        {"%", {percent}},                     // no wildcards
        {"_", {percent}},                     //
        {"", {accented, percent, gbk, utf8}}, // everything
        {"nowhere", {}},                      //
    };
    for (const Search& search : searches) {
        EXPECT_EQ(AllBytes(store, QString::fromUtf8(search.needle)), search.found)
            << "needle: " << search.needle;
        // Count() has to agree with Fetch() for the same needle, as the page shows its number next
        // to the rows.
        EXPECT_EQ(store.Count(QString::fromUtf8(search.needle)), search.found.size());
    }
}

TEST_F(HistoryStoreTest, FetchesPageByPageNewestFirst)
{
    HistoryStore store(dbPath());
    for (int i = 0; i < 25; ++i)
        store.Record(Entry(HistorySource::Generated, QByteArray::number(i), kT0 + i));
    store.Flush();
    QList<QByteArray> seen;
    std::int64_t before = 0;
    // Reads 25 entries in pages of 10, 10 and 5; the short page ends the loop. With exactly 20
    // entries a third, empty page would end it.
    for (;;) {
        const std::vector<HistoryRow> page = store.Fetch({}, before, 10);
        for (const HistoryRow& row : page)
            seen.append(row.bytes);
        // Comes before back(), which must not be called on an empty page.
        if (page.size() < 10)
            break;
        // The next page holds only entries older than this id. Going by id and not by position
        // means that entries recorded in between would not shift the pages.
        before = page.back().id;
    }
    ASSERT_EQ(seen.size(), 25);
    EXPECT_EQ(seen.front(), "24");
    EXPECT_EQ(seen.back(), "0");
}

TEST_F(HistoryStoreTest, RemovesChosenEntriesAndClearsAll)
{
    HistoryStore store(dbPath());
    for (const char* text : {"one", "two", "three"})
        store.Record(Entry(HistorySource::Generated, text, kT0));
    store.Flush();
    const std::vector<HistoryRow> rows = store.Fetch({}, 0, -1);
    // The rows are three, two, one, newest first, so index 1 is the middle entry and both
    // neighbours have to survive.
    store.Remove({rows[1].id}); // "two"
    store.Flush();
    EXPECT_EQ(AllBytes(store), (QList<QByteArray>{"three", "one"}));
    store.Clear();
    store.Flush();
    EXPECT_TRUE(AllBytes(store).isEmpty());
}

TEST_F(HistoryStoreTest, RecordsNothingWhileSwitchedOff)
{
    HistoryStore store(dbPath());
    store.setRecording(false);
    store.Record(Entry(HistorySource::Camera, "ignored", kT0));
    // Switching back on does not bring back what was recorded while it was off; only "kept" is
    // found.
    store.setRecording(true);
    store.Record(Entry(HistorySource::Camera, "kept", kT0));
    store.Flush();
    EXPECT_EQ(AllBytes(store), QList<QByteArray>{"kept"});
}

// A minimal reader of what the export writes (RFC 4180 with CR LF), to read it back as a
// spreadsheet program would.
QList<QStringList> ParseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    // Goes through the text once with a single state, whether the position is inside quotes.
    // There, commas and line breaks belong to the cell; outside, they end it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Two quotes in a row inside a quoted cell stand for one, so "a""b" reads as a"b. This
            // has to be tested before the closing quote, or the cell would end at the first of the
            // two.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.append(cell);
            cell.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.append(cell);
            // A row counts only when its CR LF is reached, so text after the last line end is left
            // out of the result.
            rows.append(row);
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    return rows;
}

TEST_F(HistoryStoreTest, ExportReadsBackWithTextsAndExactBytes)
{
    HistoryStore store(dbPath());
    // The samples cover quotes and commas, a line break within a cell, texts that begin like a
    // formula, bytes that are not valid UTF-8, and a formula placed behind a semicolon or a tab.
    const QList<QByteArray> recorded = {QString("二维码 \"引号\", 逗号").toUtf8(),
                                        "line one\r\nline two",
                                        "=HYPERLINK(\"x\")",
                                        "-2+3",
                                        QByteArray("\xff\xfe raw", 6),
                                        "a;=1+1",
                                        "a\t=1+1"};
    for (int i = 0; i < recorded.size(); ++i)
        store.Record(Entry(HistorySource::Picture, recorded[i], kT0 + i * 60'000,
                           QString("/图片/%1.png").arg(i)));
    store.Flush();

    const QString file = dir_.filePath("导出.csv");
    // An empty text means success; otherwise the result is the reason for the failure. The
    // encoding 1 reads the bytes as UTF-8.
    ASSERT_EQ(store.ExportCsv(file, {}, 1), QString());
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "a byte order mark for spreadsheet programs";
    // Skips the three bytes of the byte order mark, which would otherwise become part of the first
    // heading.
    const QList<QStringList> rows = ParseCsv(QString::fromUtf8(bytes.mid(3)));
    ASSERT_EQ(rows.size(), recorded.size() + 1);
    EXPECT_EQ(rows[0].value(2), "内容");
    for (int i = 0; i < recorded.size(); ++i) {
        // Row 0 holds the headings and the newest entry follows it. With 7 entries, entry 0 is in
        // row 7 and entry 6 in row 1.
        const QStringList& row = rows[recorded.size() - i]; // newest first
        ASSERT_EQ(row.size(), 9);
        EXPECT_EQ(row[1], "图片");
        // The last column holds the bytes in hexadecimal, so even the entry that is not valid text
        // can be restored exactly.
        EXPECT_EQ(QByteArray::fromHex(row[8].toLatin1()), recorded[i]) << "exact bytes";
        EXPECT_EQ(row[5], QString("/图片/%1.png").arg(i));
        EXPECT_EQ(row[6], "2");
        EXPECT_EQ(row[7], "M");
    }
    const auto cellOf = [&](int i) { return rows[recorded.size() - i][2]; };
    EXPECT_EQ(cellOf(0), QString("二维码 \"引号\", 逗号"));
    EXPECT_EQ(cellOf(1), "line one\r\nline two");
    // Cells a spreadsheet would run as formulas are kept as text.
    EXPECT_EQ(cellOf(2), "'=HYPERLINK(\"x\")");
    // The leading apostrophe makes it text; the hexadecimal column still has the bytes without it.
    EXPECT_EQ(cellOf(3), "'-2+3");
    // Begins with a letter, so it gets no apostrophe. Its risk is being split at the semicolon,
    // which the quotes checked below prevent.
    EXPECT_EQ(cellOf(5), "a;=1+1");
    EXPECT_EQ(cellOf(6), "a\t=1+1");
    // A cell holding any separator a spreadsheet may split on is quoted, so it stays one cell.
    const QString csv = QString::fromUtf8(bytes);
    EXPECT_TRUE(csv.contains("\"a;=1+1\"")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("\"a\t=1+1\"")) << csv.toStdString();

    // Only what the search finds.
    ASSERT_EQ(store.ExportCsv(file, "LINE TWO", 1), QString());
    // Closed and opened again so that the reading starts at the beginning of the newly written
    // file.
    in.close();
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The headings and the one matching entry. The needle is in capitals, so the export ignores
    // case as the search does.
    EXPECT_EQ(ParseCsv(QString::fromUtf8(in.readAll().mid(3))).size(), 2);
}

TEST_F(HistoryStoreTest, ExportToAFolderThatCannotBeWrittenSaysWhy)
{
    HistoryStore store(dbPath());
    store.Record(Entry(HistorySource::Picture, "x", kT0));
    // The export does not create missing folders; it returns a reason instead.
    EXPECT_FALSE(store.ExportCsv(dir_.filePath("missing/folder/out.csv"), {}, 0).isEmpty());
}

// What an export left behind: the file's bytes and the names in its folder.
struct ExportResult {
    QByteArray bytes;
    QStringList names;
};

// Hidden and system entries are listed too, so a temporary file whose name begins with a dot would
// be noticed. A file that cannot be opened gives empty bytes.
ExportResult Leftover(const QString& file)
{
    QFile in(file);
    ExportResult result;
    if (in.open(QIODevice::ReadOnly))
        result.bytes = in.readAll();
    result.names = QDir(QFileInfo(file).absolutePath())
                       .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return result;
}

TEST_F(HistoryStoreTest, ExportOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    // A small file system of its own is really filled up here. Where one cannot be set up, the
    // test is skipped and gives the reason.
    SmallTmpfs disk("128k");
    if (!disk.ok())
        GTEST_SKIP() << disk.reason();
    // The history itself is in the ordinary temporary folder, so only the export runs out of
    // space.
    HistoryStore store(dbPath());
    // Each entry takes 100 bytes as text and 200 as hexadecimal digits, so 2,000 of them come to
    // 600 KB before the other columns.
    for (int i = 0; i < 2000; ++i)
        store.Record(Entry(HistorySource::Generated, QByteArray(100, char('a' + i % 26)), kT0 + i));
    store.Flush();
    const QString file = QString::fromStdString(disk.file("history.csv"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous export\r\n");
    }
    const ExportResult before = Leftover(file);
    // The export (about 600 KB) fits neither beside the old file nor instead of it; both tries
    // fail alike.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Starts at -1 so that the 0 expected below shows that the export has set it.
        std::int64_t written = -1;
        const QString error = store.ExportCsv(file, {}, 1, &written);
        EXPECT_TRUE(error.contains("磁盘空间不足")) << error.toStdString();
        EXPECT_EQ(written, 0);
        const ExportResult after = Leftover(file);
        // The old export has to survive whole, neither cut short nor replaced by the part that did
        // fit.
        EXPECT_EQ(after.bytes, before.bytes);
        EXPECT_EQ(after.names, before.names) << "no temporary file is left";
    }
}

TEST_F(HistoryStoreTest, ExportOfADamagedHistoryFailsWithTheReasonAndWritesNothing)
{
    {
        HistoryStore store(dbPath());
        // About 2.4 MB of entries, so the table spans hundreds of pages and the middle of the file
        // is well away from its header.
        for (int i = 0; i < 20'000; ++i)
            store.Record(
                Entry(HistorySource::Generated, QByteArray(120, char('a' + i % 26)), kT0 + i));
        store.Flush();
    }
    // Noise over pages in the middle of the table: the newest entries still read, then the
    // reading breaks off.
    {
        QFile damaged(dbPath());
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        ASSERT_GT(damaged.size(), 1'000'000);
        // The integer division rounds the middle down to a multiple of 4096. For a file of
        // 3,000,000 bytes, 1,500,000 / 4096 gives 366, so the noise starts at 1,499,136.
        damaged.seek(damaged.size() / 2 / 4096 * 4096);
        // Covers 64 blocks of 4096 bytes, 256 KB in all.
        damaged.write(QByteArray(64 * 4096, '\x5a'));
    }
    HistoryStore store(dbPath());
    const QString file = dir_.filePath("export.csv");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous export\r\n");
    }
    std::int64_t written = -1;
    const QString error = store.ExportCsv(file, {}, 1, &written);
    EXPECT_TRUE(error.contains("读取历史记录时出错")) << error.toStdString();
    // Although the newest entries could be read, the count is 0: a partial export does not count
    // as written.
    EXPECT_EQ(written, 0);
    EXPECT_EQ(Leftover(file).bytes, "the previous export\r\n");

    // Run by the page's way, off the calling thread, the end is told by a signal.
    QSignalSpy finished(&store, &HistoryStore::exportFinished);
    store.StartExport(file, {}, 1);
    ASSERT_TRUE(finished.wait(60'000));
    // The second argument of the signal is the reason, the same text that ExportCsv() returns.
    EXPECT_TRUE(finished[0][1].toString().contains("读取历史记录时出错"));
    EXPECT_EQ(Leftover(file).bytes, "the previous export\r\n");
}

TEST_F(HistoryStoreTest, CorruptFileIsMovedAsideAndANewOneBegun)
{
    // Two blocks of x's without SQLite's header, so the file is refused as a database from the
    // start.
    const QByteArray garbage(8192, 'x');
    {
        QFile file(dbPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    HistoryStore store(dbPath());
    QSignalSpy paused(&store, &HistoryStore::recordingPaused);
    store.Record(Entry(HistorySource::Camera, "after", kT0));
    store.Flush();
    EXPECT_EQ(AllBytes(store), QList<QByteArray>{"after"});
    // Starting anew after damage is not a pause: the entry is kept, and no pause signal may arrive
    // either.
    EXPECT_FALSE(store.paused());

    const QStringList aside =
        QDir(dir_.path()).entryList({"history.sqlite3.broken-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    QFile kept(dir_.filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage) << "the damaged file is kept as it was";
    // Gives a queued pause signal the chance to arrive; without this, the count of 0 would prove
    // little.
    QCoreApplication::processEvents();
    EXPECT_EQ(paused.count(), 0);
}

TEST_F(HistoryStoreTest, DamagedPagesFoundWhileWritingAreMovedAsideToo)
{
    {
        HistoryStore store(dbPath());
        // The contents repeat after 26 entries, all at the same time, but generated codes are not
        // merged, so 400 rows are stored and the file grows to many pages.
        for (int i = 0; i < 400; ++i)
            store.Record(Entry(HistorySource::Generated, QByteArray(200, char('a' + i % 26)), kT0));
        store.Flush();
    }
    // Overwrite the pages after the first with noise: the header still says "SQLite".
    {
        QFile file(dbPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 8192);
        // The first 4096 bytes hold SQLite's header and are left intact, so the damage shows only
        // when later pages are used.
        file.seek(4096);
        file.write(QByteArray(int(file.size() - 4096), '\x5a'));
    }
    HistoryStore store(dbPath());
    store.Record(Entry(HistorySource::Camera, "fresh", kT0));
    store.Flush();
    store.Record(Entry(HistorySource::Camera, "fresh again", kT0 + 20'000));
    store.Flush();
    // Checks the newest entry alone and leaves open whether the first one, recorded as the damage
    // was met, is kept. value(0) returns an empty array if there is no entry, so the test would
    // fail and not crash.
    EXPECT_EQ(AllBytes(store).value(0), "fresh again");
    // One file only: the second recording goes into the new database and moves nothing aside.
    EXPECT_EQ(QDir(dir_.path()).entryList({"history.sqlite3.broken-*"}, QDir::Files).size(), 1);
}

TEST_F(HistoryStoreTest, ReadOnlyDiskPausesRecordingWithOneMessage)
{
    SmallTmpfs disk("1m");
    if (!disk.ok())
        GTEST_SKIP() << disk.reason();
    const QString path = QString::fromStdString(disk.file("history.sqlite3"));
    {
        // Creates a valid database while the disk can still be written, so that what fails later
        // is the writing and not the absence of a file.
        HistoryStore store(path);
        store.Record(Entry(HistorySource::Camera, "before", kT0));
        store.Flush();
    }
    ASSERT_TRUE(disk.makeReadOnly());

    HistoryStore store(path);
    QSignalSpy paused(&store, &HistoryStore::recordingPaused);
    // Different bytes, 20 s apart, so none of the five can be merged into an earlier one.
    for (int i = 0; i < 5; ++i)
        store.Record(Entry(HistorySource::Camera, QByteArray::number(i), kT0 + i * 20'000));
    store.Flush();
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.paused());
    ASSERT_EQ(paused.count(), 1) << "one message, however many entries follow";
    EXPECT_TRUE(paused[0][0].toString().contains("暂停")) << paused[0][0].toString().toStdString();
}

TEST_F(HistoryStoreTest, MissingFileOnAReadOnlyDiskPausesToo)
{
    SmallTmpfs disk("64k");
    if (!disk.ok())
        GTEST_SKIP() << disk.reason();
    ASSERT_TRUE(disk.makeReadOnly());
    // No database exists here and none can be created, so it is the opening that fails, unlike in
    // the test before.
    HistoryStore store(QString::fromStdString(disk.file("history.sqlite3")));
    QSignalSpy paused(&store, &HistoryStore::recordingPaused);
    store.Record(Entry(HistorySource::Camera, "x", kT0));
    store.Flush();
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.paused());
    EXPECT_EQ(paused.count(), 1);
    // Reading without a database gives an empty list.
    EXPECT_TRUE(store.Fetch({}, 0, -1).empty());
}

TEST_F(HistoryStoreTest, FullDiskPausesWithOneMessageAndKeepsWhatWasWritten)
{
    SmallTmpfs disk("256k");
    if (!disk.ok())
        GTEST_SKIP() << disk.reason();
    HistoryStore store(QString::fromStdString(disk.file("history.sqlite3")));
    QSignalSpy paused(&store, &HistoryStore::recordingPaused);
    int written = 0;
    // Entries of 4 KB, flushed one by one, until the disk refuses one.
    for (int i = 0; i < 200 && !store.paused(); ++i) {
        store.Record(Entry(HistorySource::Generated, QByteArray(4096, char('A' + i % 26)), kT0));
        store.Flush();
        // The entry that caused the pause is not counted, so the number is that of the entries
        // that were really stored.
        written += store.paused() ? 0 : 1;
    }
    ASSERT_TRUE(store.paused()) << "a 256 KB disk cannot hold 800 KB";
    // Entries as small as these might still fit, but while the store is paused they are not kept,
    // and no further message is sent.
    for (int i = 0; i < 5; ++i)
        store.Record(Entry(HistorySource::Generated, "more", kT0));
    store.Flush();
    QCoreApplication::processEvents();
    EXPECT_EQ(paused.count(), 1);
    EXPECT_GT(written, 0);
    EXPECT_EQ(int(store.Fetch({}, 0, -1).size()), written) << "nothing half-written";

    // Switching recording off and on tries again at once; the disk is still full.
    store.setRecording(false);
    store.setRecording(true);
    store.Record(Entry(HistorySource::Generated, QByteArray(4096, '!'), kT0));
    store.Flush();
    QCoreApplication::processEvents();
    // The new try fails like the one before, so the store ends up paused again.
    EXPECT_TRUE(store.paused());
}

TEST_F(HistoryStoreTest, RecordingGoesOnOnceTheDiskHasRoomAgain)
{
    SmallTmpfs disk("256k");
    if (!disk.ok())
        GTEST_SKIP() << disk.reason();
    const std::string filler = disk.file("filler");
    const QString path = QString::fromStdString(disk.file("history.sqlite3"));
    HistoryStore store(path);
    // Makes sure that the database has been created before the rest of the disk is taken.
    store.Flush();
    {
        // Take every free byte.
        QFile fill(QString::fromStdString(filler));
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // QFile buffers what it is given, so each block is flushed; only then does a lack of space
        // show and end the loop.
        while (fill.write(block) == block.size() && fill.flush()) {
        }
    }
    // More than one try, in case the first entries still find room in the files the store already
    // has.
    for (int i = 0; i < 50 && !store.paused(); ++i) {
        store.Record(Entry(HistorySource::Generated, QByteArray(4096, 'x'), kT0));
        store.Flush();
    }
    ASSERT_TRUE(store.paused());
    // Set up after the pause, so it counts only the return to recording.
    QSignalSpy resumed(&store, &HistoryStore::recordingResumed);
    // Deleting the filler frees the disk. The switch is then turned off and on, so the test does
    // not depend on when the store would try again by itself.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(filler)));
    store.setRecording(false);
    store.setRecording(true); // the user's way to try again at once
    store.Record(Entry(HistorySource::Camera, "room again", kT0));
    store.Flush();
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.paused());
    // The return is signalled once, matching the single message for a pause.
    EXPECT_EQ(resumed.count(), 1);
    // The newest entry is the one recorded after room was made, so recording has truly gone on in
    // the same history.
    EXPECT_EQ(AllBytes(store).value(0), "room again");
}

} // namespace

#include "pages/history/history_store.h"

#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "platform/gbk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSchemaVersion = 1;

// SQLite's primary result codes that decide what is done about a failure.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// Entries waiting for the writer beyond this are dropped: a writer stuck on a locked file must
// not let a camera fill the memory.
constexpr std::size_t kMaxQueued = 10'000;

// Work held back while another program holds the database is tried again this often.
constexpr std::chrono::seconds kBusyRetry{1};

// Rows read per query while exporting.
constexpr int kExportChunk = 2'000;

int PrimaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xFF) : -1;
}

QString Describe(const QSqlError& error)
{
    const QString text = error.driverText().isEmpty() ? error.databaseText() : error.driverText();
    return error.databaseText().isEmpty() || error.databaseText() == text
               ? text
               : text + QStringLiteral("：") + error.databaseText();
}

// FNV-1a over the bytes: finds candidate repeats through an index without storing the bytes
// twice. Stored, so it must never change.
std::int64_t Digest(const QByteArray& bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        hash ^= std::uint8_t(byte);
        hash *= 1099511628211ULL;
    }
    std::int64_t stored;
    std::memcpy(&stored, &hash, sizeof stored);
    return stored;
}

QByteArray UpToZero(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// The selection shared by Fetch, Count and the export.
QString WhereClause(const QString& needle, std::int64_t beforeId, std::int64_t fromId = 0)
{
    QString where = QStringLiteral(" WHERE 1");
    if (beforeId > 0)
        where += QStringLiteral(" AND id < ?");
    if (fromId > 0)
        where += QStringLiteral(" AND id >= ?");
    if (!needle.isEmpty())
        where += QStringLiteral(" AND instr(search, ?) > 0");
    return where;
}

void BindWhere(QSqlQuery& query, const QString& needle, std::int64_t beforeId,
               std::int64_t fromId = 0)
{
    if (beforeId > 0)
        query.addBindValue(qint64(beforeId));
    if (fromId > 0)
        query.addBindValue(qint64(fromId));
    if (!needle.isEmpty())
        query.addBindValue(needle.toCaseFolded().toUtf8()); // bytes: compared byte by byte
}

// A cell as spreadsheet programs read it back: quoted when it holds a quote, a line break or
// any separator a spreadsheet may be set to split on (comma, semicolon, tab). Texts come from codes
// anyone can print, so one that a spreadsheet would take as a formula (=, +, -, @, tab, CR) gets a
// leading apostrophe; the exact bytes are in the hexadecimal column anyway.
QString CsvCell(QString text, bool guardFormula)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    if (guardFormula && !text.isEmpty() && kFormulaStarts.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    static const QString kNeedQuotes = QStringLiteral(",;\t\"\n\r");
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return kNeedQuotes.contains(c); })) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QString TimeText(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString LevelText(int level)
{
    static const char kLevels[] = "LMQH";
    return level >= 0 && level <= 3 ? QString(QLatin1Char(kLevels[level])) : QString();
}

HistoryRow ReadRow(const QSqlQuery& query)
{
    HistoryRow row;
    row.id = query.value(0).toLongLong();
    row.firstSeenMs = query.value(1).toLongLong();
    row.lastSeenMs = query.value(2).toLongLong();
    row.count = query.value(3).toInt();
    row.source = HistorySource(query.value(4).toInt());
    row.file = query.value(5).toString();
    row.bytes = query.value(6).toByteArray();
    row.version = query.value(7).toInt();
    row.level = query.value(8).toInt();
    return row;
}

const QString kRowColumns = QStringLiteral("SELECT id, first_seen, last_seen, seen_count, source, "
                                           "file, data, version, level FROM entries");

// SQLite follows a link at the database's name and creates the file it points at, and puts its
// -wal and -shm files wherever the names lead. The store opens the files only when each of them
// is a plain file or missing, as the other working files are: 0, or ELOOP for a link and EEXIST
// for anything else standing there.
int CheckDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path + QLatin1String(suffix)).constData(), &info) != 0)
            continue;
        if (S_ISLNK(info.st_mode))
            return ELOOP;
        if (!S_ISREG(info.st_mode))
            return EEXIST;
    }
    return 0;
}

// Reads the entries chosen as in Fetch into rows. False with why set when the query could not
// run or stopped before its end (a damaged page, an I/O error): rows then holds only what came
// before.
bool ReadRows(const QSqlDatabase& db, const QString& needle, std::int64_t beforeId, int limit,
              std::int64_t fromId, std::vector<HistoryRow>& rows, QString& why)
{
    rows.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(kRowColumns + WhereClause(needle, beforeId, fromId) +
                       QStringLiteral(" ORDER BY id DESC LIMIT ?"))) {
        why = Describe(query.lastError());
        return false;
    }
    BindWhere(query, needle, beforeId, fromId);
    query.addBindValue(limit);
    if (!query.exec()) {
        why = Describe(query.lastError());
        return false;
    }
    while (query.next())
        rows.push_back(ReadRow(query));
    // next() is false at the end and on an error alike; only the error leaves one behind.
    if (query.lastError().isValid()) {
        why = Describe(query.lastError());
        return false;
    }
    return true;
}

} // namespace

QString SourceLabel(HistorySource source)
{
    switch (source) {
    case HistorySource::Camera:
        return QStringLiteral("摄像头");
    case HistorySource::Screen:
        return QStringLiteral("截图");
    case HistorySource::Picture:
        return QStringLiteral("图片");
    case HistorySource::Generated:
        return QStringLiteral("生成");
    case HistorySource::BatchGenerated:
        return QStringLiteral("批量生成");
    }
    return QStringLiteral("?");
}

bool IsDecodeSource(HistorySource source)
{
    return source == HistorySource::Camera || source == HistorySource::Screen ||
           source == HistorySource::Picture;
}

QString HistoryText(const QByteArray& bytes, int encoding)
{
    const QByteArray text = UpToZero(bytes);
    return encoding == 0 ? FromGbk(text) : QString::fromUtf8(text);
}

QString EntryText(const HistoryRow& row, int encoding)
{
    return HistoryText(row.bytes, IsDecodeSource(row.source) ? encoding : 0);
}

QString SearchKey(const QByteArray& bytes)
{
    const QString gbk = HistoryText(bytes, 0).toCaseFolded();
    const QString utf8 = HistoryText(bytes, 1).toCaseFolded();
    return gbk == utf8 ? gbk : gbk + QLatin1Char('\n') + utf8;
}

QString DefaultHistoryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/history.sqlite3");
}

HistoryStore::HistoryStore(const QString& path, QObject* parent)
    : QObject(parent), path_(path),
      writerName_(QStringLiteral("history-writer-%1").arg(quintptr(this), 0, 16)),
      readerName_(QStringLiteral("history-reader-%1").arg(quintptr(this), 0, 16))
{
    queue_.push_back(Retry{}); // opens the database at once
    writer_ = std::thread([this] { writerLoop(); });
}

HistoryStore::~HistoryStore()
{
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
    if (exporter_.joinable())
        exporter_.join();
    closeReader();
}

void HistoryStore::setRecording(bool on)
{
    const bool was = recording_.exchange(on);
    if (on && !was)
        push(Retry{});
}

void HistoryStore::Record(HistoryEntry entry)
{
    if (!recording_.load())
        return;
    if (entry.timeMs == 0)
        entry.timeMs = QDateTime::currentMSecsSinceEpoch();
    push(Insert{std::move(entry)});
}

void HistoryStore::Remove(const QVector<std::int64_t>& ids)
{
    push(RemoveIds{ids});
}

void HistoryStore::Clear()
{
    push(ClearAll{});
}

void HistoryStore::Flush()
{
    std::unique_lock lock(lock_);
    const std::uint64_t ticket = ++ticketsIssued_;
    queue_.push_back(Barrier{ticket});
    wake_.notify_all();
    done_.wait(lock, [&] { return ticketsDone_ >= ticket; });
}

bool HistoryStore::paused() const
{
    std::lock_guard lock(lock_);
    return paused_;
}

QString HistoryStore::pauseMessage() const
{
    std::lock_guard lock(lock_);
    return pauseMessage_;
}

void HistoryStore::push(Task task)
{
    {
        std::lock_guard lock(lock_);
        if (std::holds_alternative<Insert>(task) && queue_.size() >= kMaxQueued)
            return;
        queue_.push_back(std::move(task));
    }
    wake_.notify_all();
}

void HistoryStore::writerLoop()
{
    for (;;) {
        // Work held back while another program holds the database goes first, tried again
        // after a while or with the next work asked for.
        std::vector<Task> batch = std::move(held_);
        held_.clear();
        bool lastTry = false;
        {
            std::unique_lock lock(lock_);
            const auto due = [this] { return stopping_ || !queue_.empty(); };
            if (batch.empty())
                wake_.wait(lock, due);
            else
                wake_.wait_for(lock, kBusyRetry, due);
            if (queue_.empty() && batch.empty())
                break; // stopping, and everything is written
            lastTry = stopping_;
            batch.insert(batch.end(), std::make_move_iterator(queue_.begin()),
                         std::make_move_iterator(queue_.end()));
            queue_.clear();
        }

        std::uint64_t lastTicket = 0;
        bool retry = false;
        bool work = false;
        for (const Task& task : batch) {
            if (const auto* barrier = std::get_if<Barrier>(&task))
                lastTicket = std::max(lastTicket, barrier->ticket);
            else if (std::holds_alternative<Retry>(task))
                retry = true;
            else
                work = true;
        }

        bool wasPaused;
        {
            std::lock_guard lock(lock_);
            wasPaused = paused_;
            // While paused, only a retry or the first entry after a while tries the disk again;
            // everything else is dropped.
            if (paused_ && !retry &&
                std::chrono::steady_clock::now() - pausedAt_ >= kRetryAfterPause)
                retry = work;
        }
        if ((retry || work) && (!wasPaused || retry)) {
            if (retry && wasPaused)
                closeWriter(); // the cause may have been the open connection itself
            busy_ = false;
            bool ok = writerOpen_ || openWriter();
            if (ok && work)
                ok = applyBatch(batch);
            if (!ok && busy_ && !lastTry)
                holdBack(batch);
            if (ok)
                setWaitMessage({});
            if (ok && wasPaused) {
                {
                    std::lock_guard lock(lock_);
                    paused_ = false;
                    pauseMessage_.clear();
                }
                QMetaObject::invokeMethod(
                    this, [this] { emit recordingResumed(); }, Qt::QueuedConnection);
            }
        }

        if (lastTicket != 0) {
            {
                std::lock_guard lock(lock_);
                ticketsDone_ = std::max(ticketsDone_, lastTicket);
            }
            done_.notify_all();
        }
    }
    closeWriter();
}

bool HistoryStore::openWriter()
{
    // The folder is the user's own; the file is created readable by the user alone before
    // SQLite opens it, and SQLite gives its journal files the same mode.
    const QFileInfo info(path_);
    const QString folder = info.absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    if (const int error = CheckDatabaseFiles(path_)) {
        pause(QStringLiteral("历史记录文件 %1 未打开（%2）")
                  .arg(QDir::toNativeSeparators(path_), FileErrorReason(error)));
        return false;
    }
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != EEXIST) {
        const int error = errno;
        pause(QStringLiteral("历史记录文件 %1 无法创建（%2）")
                  .arg(QDir::toNativeSeparators(path_),
                       QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writerName_);
        db.setDatabaseName(path_);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(writerName_);
            handleFailure(Describe(error), PrimaryCode(error));
            return false;
        }
    }
    writerOpen_ = true;

    QSqlDatabase db = QSqlDatabase::database(writerName_, false);
    QSqlQuery query(db);
    // The journal mode is the first thing that reads the file: a file that is no database
    // fails here.
    int version = -1;
    bool ok = query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
              query.exec(QStringLiteral("PRAGMA synchronous=NORMAL")) &&
              query.exec(QStringLiteral("PRAGMA foreign_keys=OFF")) &&
              query.exec(QStringLiteral("PRAGMA user_version")) && query.next();
    if (ok)
        version = query.value(0).toInt();
    if (ok && version == 0) {
        // search: the UTF-8 bytes of SearchKey, kept as a blob so that instr() compares bytes
        // instead of counting characters; a UTF-8 needle can only match whole characters.
        ok = db.transaction() &&
             query.exec(QStringLiteral(
                 "CREATE TABLE entries (id INTEGER PRIMARY KEY, first_seen INTEGER NOT NULL, "
                 "last_seen INTEGER NOT NULL, seen_count INTEGER NOT NULL DEFAULT 1, "
                 "source INTEGER NOT NULL, file TEXT NOT NULL DEFAULT '', data BLOB NOT NULL, "
                 "version INTEGER NOT NULL DEFAULT 0, level INTEGER NOT NULL DEFAULT 0, "
                 "digest INTEGER NOT NULL, search BLOB NOT NULL)")) &&
             query.exec(QStringLiteral(
                 "CREATE INDEX entries_by_digest ON entries (digest, source, last_seen)")) &&
             query.exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion)) &&
             db.commit();
        if (!ok)
            db.rollback();
    }
    if (!ok) {
        const QSqlError error = query.lastError().isValid() ? query.lastError() : db.lastError();
        query = QSqlQuery();
        db = QSqlDatabase();
        handleFailure(Describe(error), PrimaryCode(error));
        return writerOpen_;
    }
    if (version > kSchemaVersion) {
        query = QSqlQuery();
        db = QSqlDatabase();
        closeWriter();
        pause(QStringLiteral("历史记录文件 %1 由更新版本的程序写成")
                  .arg(QDir::toNativeSeparators(path_)));
        return false;
    }
    announceChange();
    return true;
}

void HistoryStore::closeWriter()
{
    if (!writerOpen_)
        return;
    writerOpen_ = false;
    QSqlDatabase::database(writerName_, false).close();
    QSqlDatabase::removeDatabase(writerName_);
}

void HistoryStore::holdBack(const std::vector<Task>& batch)
{
    std::size_t inserts = 0;
    for (const Task& task : batch) {
        const bool insert = std::holds_alternative<Insert>(task);
        if (insert && inserts >= kMaxQueued)
            continue;
        if (insert || std::holds_alternative<RemoveIds>(task) ||
            std::holds_alternative<ClearAll>(task)) {
            held_.push_back(task);
            inserts += insert ? 1 : 0;
        }
    }
}

void HistoryStore::setWaitMessage(const QString& message)
{
    {
        std::lock_guard lock(lock_);
        if (waitMessage_ == message)
            return;
        waitMessage_ = message;
    }
    QMetaObject::invokeMethod(
        this, [this] { emit waitingChanged(); }, Qt::QueuedConnection);
}

QString HistoryStore::waitMessage() const
{
    std::lock_guard lock(lock_);
    return waitMessage_;
}

void HistoryStore::handleFailure(const QString& what, int code)
{
    closeWriter();
    if (code == kSqliteBusy || code == kSqliteLocked) {
        // Another program holds the database: nothing is lost, the work waits for it.
        busy_ = true;
        setWaitMessage(QStringLiteral("历史记录文件 %1 正被其他程序占用（%2），"
                                      "删除、清空和新记录将在其释放后完成")
                           .arg(QDir::toNativeSeparators(path_), what));
        return;
    }
    if (code != kSqliteCorrupt && code != kSqliteNotADatabase) {
        pause(QStringLiteral("历史记录文件 %1 无法写入（%2）")
                  .arg(QDir::toNativeSeparators(path_), what));
        return;
    }
    // A damaged database is kept for whoever wants to look at it, and a new one begun.
    const QString aside = path_ + QStringLiteral(".broken-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path_, aside)) {
        pause(QStringLiteral("历史记录文件 %1 已损坏，且无法移开")
                  .arg(QDir::toNativeSeparators(path_)));
        return;
    }
    QFile::rename(path_ + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(path_ + QStringLiteral("-shm"));
    ++epoch_;
    QMetaObject::invokeMethod(
        this, [this, aside] { emit damagedFileMovedAside(aside); }, Qt::QueuedConnection);
    openWriter();
}

void HistoryStore::pause(const QString& message)
{
    const QString full = message + QStringLiteral("，历史记录已暂停；解码和生成照常进行。");
    bool first;
    {
        std::lock_guard lock(lock_);
        first = !paused_;
        paused_ = true;
        pausedAt_ = std::chrono::steady_clock::now();
        if (first)
            pauseMessage_ = full;
    }
    if (first)
        QMetaObject::invokeMethod(
            this, [this, full] { emit recordingPaused(full); }, Qt::QueuedConnection);
}

bool HistoryStore::applyBatch(std::vector<Task>& batch)
{
    QSqlDatabase db = QSqlDatabase::database(writerName_, false);
    QSqlQuery find(db);
    QSqlQuery bump(db);
    QSqlQuery add(db);
    QSqlQuery remove(db);
    bool ok =
        db.transaction() &&
        find.prepare(QStringLiteral("SELECT id, data FROM entries WHERE digest = ? AND "
                                    "source = ? AND last_seen >= ? ORDER BY id DESC")) &&
        bump.prepare(QStringLiteral("UPDATE entries SET last_seen = max(last_seen, ?), "
                                    "seen_count = seen_count + 1 WHERE id = ?")) &&
        add.prepare(QStringLiteral(
            "INSERT INTO entries (first_seen, last_seen, seen_count, source, file, data, "
            "version, level, digest, search) "
            "VALUES (?, ?, 1, ?, coalesce(?, ''), coalesce(?, x''), ?, ?, ?, coalesce(?, x''))")) &&
        remove.prepare(QStringLiteral("DELETE FROM entries WHERE id = ?"));
    QSqlError error = db.lastError();

    for (const Task& task : batch) {
        if (!ok)
            break;
        if (const auto* insert = std::get_if<Insert>(&task)) {
            const HistoryEntry& entry = insert->entry;
            const std::int64_t digest = Digest(entry.bytes);
            std::int64_t repeatOf = 0;
            if (IsDecodeSource(entry.source)) {
                find.addBindValue(qint64(digest));
                find.addBindValue(int(entry.source));
                find.addBindValue(qint64(entry.timeMs - kRepeatWindow.count()));
                ok = find.exec();
                while (ok && find.next()) {
                    if (find.value(1).toByteArray() == entry.bytes) {
                        repeatOf = find.value(0).toLongLong();
                        break;
                    }
                }
                find.finish();
                if (!ok)
                    error = find.lastError();
            }
            if (ok && repeatOf != 0) {
                bump.addBindValue(qint64(entry.timeMs));
                bump.addBindValue(qint64(repeatOf));
                ok = bump.exec();
                if (!ok)
                    error = bump.lastError();
            } else if (ok) {
                add.addBindValue(qint64(entry.timeMs));
                add.addBindValue(qint64(entry.timeMs));
                add.addBindValue(int(entry.source));
                add.addBindValue(entry.file);
                add.addBindValue(entry.bytes);
                add.addBindValue(entry.version);
                add.addBindValue(entry.level);
                add.addBindValue(qint64(digest));
                add.addBindValue(SearchKey(entry.bytes).toUtf8());
                ok = add.exec();
                if (!ok)
                    error = add.lastError();
            }
        } else if (const auto* removal = std::get_if<RemoveIds>(&task)) {
            for (const std::int64_t id : removal->ids) {
                remove.addBindValue(qint64(id));
                if (!(ok = remove.exec())) {
                    error = remove.lastError();
                    break;
                }
            }
        } else if (std::holds_alternative<ClearAll>(task)) {
            QSqlQuery clear(db);
            if (!(ok = clear.exec(QStringLiteral("DELETE FROM entries"))))
                error = clear.lastError();
        }
    }
    if (ok) {
        ok = db.commit();
        if (!ok)
            error = db.lastError();
    }
    if (!ok) {
        find = QSqlQuery();
        bump = QSqlQuery();
        add = QSqlQuery();
        remove = QSqlQuery();
        db.rollback();
        db = QSqlDatabase();
        handleFailure(Describe(error), PrimaryCode(error));
        return false;
    }
    announceChange();
    return true;
}

void HistoryStore::announceChange()
{
    if (changePending_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            changePending_ = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

bool HistoryStore::openReader()
{
    if (readerOpen_ && readerEpoch_ == epoch_.load())
        return true;
    closeReader();
    if (!QFileInfo::exists(path_) || CheckDatabaseFiles(path_) != 0)
        return false;
    readerEpoch_ = epoch_.load();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), readerName_);
    db.setDatabaseName(path_);
    // Reading never waits long on the window thread: in WAL mode readers are not blocked by
    // the writer, so a wait here means something unusual holds the file.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
    if (!db.open()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(readerName_);
        return false;
    }
    // A search reads every entry: mapped pages and a larger cache spare it a read() per page.
    QSqlQuery tune(db);
    tune.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
    tune.exec(QStringLiteral("PRAGMA cache_size=-32768"));
    readerOpen_ = true;
    return true;
}

void HistoryStore::closeReader()
{
    if (!readerOpen_)
        return;
    readerOpen_ = false;
    QSqlDatabase::database(readerName_, false).close();
    QSqlDatabase::removeDatabase(readerName_);
}

std::vector<HistoryRow> HistoryStore::Fetch(const QString& needle, std::int64_t beforeId, int limit,
                                            std::int64_t fromId)
{
    std::vector<HistoryRow> rows;
    QString why;
    if (openReader())
        ReadRows(QSqlDatabase::database(readerName_, false), needle, beforeId, limit, fromId, rows,
                 why);
    return rows;
}

std::int64_t HistoryStore::Count(const QString& needle)
{
    if (!openReader())
        return -1;
    QSqlQuery query(QSqlDatabase::database(readerName_, false));
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT count(*) FROM entries") + WhereClause(needle, 0)))
        return -1;
    BindWhere(query, needle, 0);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

QString HistoryStore::ExportCsv(const QString& file, const QString& needle, int encoding,
                                std::int64_t* written)
{
    if (written)
        *written = 0;
    Flush();
    // A connection of the calling thread's own, so that an export can run off the window thread.
    static std::atomic<std::uint64_t> serial{0};
    const QString name = QStringLiteral("history-export-%1").arg(serial.fetch_add(1));
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path_);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!QFileInfo::exists(path_) || CheckDatabaseFiles(path_) != 0 || !db.open())
            error = QStringLiteral("历史记录文件无法读取");
        else
            error = WriteCsv(db, file, needle, encoding, written);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

QString HistoryStore::WriteCsv(const QSqlDatabase& db, const QString& file, const QString& needle,
                               int encoding, std::int64_t* written)
{
    // Written like every file the user names: aside, and renamed over the old file only once
    // whole, so a full disk or a damaged history leaves the old file as it was.
    AtomicFileWriter out;
    const auto failed = [&file](int code) {
        return FileErrorReason(code) + QStringLiteral("（%1）").arg(QDir::toNativeSeparators(file));
    };
    if (const int code = out.Open(QFile::encodeName(file).toStdString(), FileRole::UserFile))
        return failed(code);
    QByteArray chunk("\xEF\xBB\xBF");
    const auto line = [&chunk](const QStringList& cells) {
        chunk += cells.join(QLatin1Char(',')).toUtf8();
        chunk += "\r\n";
    };
    line({QStringLiteral("时间"), QStringLiteral("来源"), QStringLiteral("内容"),
          QStringLiteral("次数"), QStringLiteral("首次时间"), QStringLiteral("文件"),
          QStringLiteral("版本"), QStringLiteral("纠错级别"), QStringLiteral("数据（十六进制）")});
    std::int64_t before = 0;
    std::int64_t count = 0;
    for (;;) {
        std::vector<HistoryRow> rows;
        QString why;
        if (!ReadRows(db, needle, before, kExportChunk, 0, rows, why)) {
            out.Abandon();
            return QStringLiteral("读取历史记录时出错（%1），已读 %2 条，未写入文件")
                .arg(why)
                .arg(count + qint64(rows.size()));
        }
        for (const HistoryRow& row : rows) {
            line({TimeText(row.lastSeenMs), SourceLabel(row.source),
                  CsvCell(EntryText(row, encoding), true), QString::number(row.count),
                  TimeText(row.firstSeenMs), CsvCell(row.file, true),
                  row.version > 0 ? QString::number(row.version) : QString(),
                  row.version > 0 ? LevelText(row.level) : QString(),
                  QString::fromLatin1(row.bytes.toHex())});
        }
        count += qint64(rows.size());
        if (const int code = out.Append(chunk.constData(), std::size_t(chunk.size())))
            return failed(code);
        chunk.clear();
        if (int(rows.size()) < kExportChunk)
            break;
        before = rows.back().id;
    }
    if (const int code = out.Commit())
        return failed(code);
    if (written)
        *written = count;
    return {};
}

void HistoryStore::StartExport(const QString& file, const QString& needle, int encoding)
{
    if (exporting_.exchange(true))
        return;
    if (exporter_.joinable())
        exporter_.join();
    exporter_ = std::thread([this, file, needle, encoding] {
        std::int64_t rows = 0;
        const QString error = ExportCsv(file, needle, encoding, &rows);
        exporting_ = false;
        QMetaObject::invokeMethod(
            this, [this, file, error, rows] { emit exportFinished(file, error, qint64(rows)); },
            Qt::QueuedConnection);
    });
}

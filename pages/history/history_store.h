#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

class QSqlDatabase;

// The history of what was read and made: one SQLite database (through Qt SQL) that the decode
// and generation paths add to and the history page reads. Adding never waits on the disk: the
// entries are queued and written by a thread of the store's own, so the camera's capture
// thread and the window hand over an entry in microseconds.

// Where an entry came from. Stored as these numbers; never renumber them.
enum class HistorySource : int {
    Camera = 1,
    Screen = 2,
    Picture = 3,
    Generated = 4,      // the single-generation page
    BatchGenerated = 5, // the batch-generation page
};

// "摄像头", "截图", "图片", "生成", "批量生成".
QString SourceLabel(HistorySource source);

// Decoded entries only: generating the same text twice is two acts, reading it twice is not.
bool IsDecodeSource(HistorySource source);

// What is recorded.
struct HistoryEntry {
    HistorySource source = HistorySource::Camera;
    QByteArray bytes;        // the record's data bytes, or the bytes encoded
    int version = 0;         // 1..40; 0 unknown (a joined structured-append group)
    int level = 0;           // 0..3 = L, M, Q, H
    QString file;            // the picture read or the JPEG written; empty when there is none
    std::int64_t timeMs = 0; // milliseconds since the epoch (UTC); 0 = when recorded
};

// An entry as stored.
struct HistoryRow {
    std::int64_t id = 0;
    std::int64_t firstSeenMs = 0;
    std::int64_t lastSeenMs = 0;
    int count = 1; // how often it was seen within the de-duplication window
    HistorySource source = HistorySource::Camera;
    QString file;
    QByteArray bytes;
    int version = 0;
    int level = 0;
};

// The same bytes from the same decode source within this time of the entry's last sighting
// count as one more sighting of it.
inline constexpr std::chrono::milliseconds kRepeatWindow{10'000};

// While recording is paused, a new entry tries the database again once this long has passed.
inline constexpr std::chrono::milliseconds kRetryAfterPause{30'000};

// The text of recorded bytes as the decode page's output encoding reads it (its index): GBK for
// the first, UTF-8 for the others, up to the first zero byte.
QString HistoryText(const QByteArray& bytes, int encoding);

// An entry's text as shown, copied and exported: decoded entries under the decode page's output
// encoding; generated ones always as GBK, the code page the generation pages encode their text
// in, so they read as typed whatever the decode page's choice.
QString EntryText(const HistoryRow& row, int encoding);

// What a search compares against: the text under every interpretation, case-folded.
QString SearchKey(const QByteArray& bytes);

// The database of this user: AppDataLocation (~/.local/share/qrtool) + "/history.sqlite3".
QString DefaultHistoryPath();

class HistoryStore : public QObject {
    Q_OBJECT

public:
    // Starts the writer thread, which opens (or creates, mode 0600) the database at path. A file
    // that is no database or is corrupt is moved aside as path + ".broken-<time>" and a new one
    // begun; one that cannot be written pauses recording (see paused()).
    explicit HistoryStore(const QString& path, QObject* parent = nullptr);
    // Writes what is queued, then stops the writer.
    ~HistoryStore() override;

    QString path() const { return path_; }

    // "记录历史": while off, Record drops entries. Switching on after a pause tries again at once.
    void setRecording(bool on);
    bool recording() const { return recording_.load(); }

    // Any thread; returns at once. The entry is written by the writer thread, or dropped while
    // recording is off or paused.
    void Record(HistoryEntry entry);

    // Window thread; done by the writer thread in order with the entries before them.
    void Remove(const QVector<std::int64_t>& ids);
    void Clear();

    // Blocks until everything asked for so far is done (tests, export, shutdown).
    void Flush();

    // Window thread. Entries newest first whose search key holds needle (case-folded; empty:
    // all), older than beforeId (0: from the newest) and not older than fromId, at most limit
    // of them (-1: all).
    std::vector<HistoryRow> Fetch(const QString& needle, std::int64_t beforeId, int limit,
                                  std::int64_t fromId = 0);
    // Window thread. The number of entries whose search key holds needle; -1 when unreadable.
    std::int64_t Count(const QString& needle);

    // Writes the entries matching needle, newest first, as CSV (UTF-8 with a byte order mark,
    // CR LF) with their text under the given encoding, as a file the user named (see
    // FileRole::UserFile): the old file is replaced only by a whole export. Empty on success,
    // with written (when given) set to the number of entries; else why not, the file as it was.
    // Any thread but the writer's; it reads through a connection of its own.
    QString ExportCsv(const QString& file, const QString& needle, int encoding,
                      std::int64_t* written = nullptr);
    // Window thread: runs ExportCsv on a thread of the store's own and emits exportFinished.
    // Ignored while an export is running.
    void StartExport(const QString& file, const QString& needle, int encoding);
    bool exporting() const { return exporting_.load(); }

    // Whether recording is paused because the database cannot be written, and why.
    bool paused() const;
    QString pauseMessage() const;
    // Why entries, removals and clearing wait, when another program holds the database (they are
    // kept and tried again every second until it lets go); empty otherwise.
    QString waitMessage() const;

signals:
    // Entries were added, changed or removed, or the database was begun anew (coalesced).
    void changed();
    // Recording stopped because the database cannot be written: said once per pause.
    void recordingPaused(const QString& message);
    // Recording goes on again after a pause.
    void recordingResumed();
    // waitMessage() changed.
    void waitingChanged();
    // A damaged database was moved aside under this name and a new one begun.
    void damagedFileMovedAside(const QString& aside);
    // An export begun by StartExport ended: error empty and rows written, or why not.
    void exportFinished(const QString& file, const QString& error, qint64 rows);

private:
    struct Insert {
        HistoryEntry entry;
    };
    struct RemoveIds {
        QVector<std::int64_t> ids;
    };
    struct ClearAll {};
    struct Barrier {
        std::uint64_t ticket;
    };
    struct Retry {};
    using Task = std::variant<Insert, RemoveIds, ClearAll, Barrier, Retry>;

    void push(Task task);
    void writerLoop();
    // Writer thread.
    bool openWriter();
    void closeWriter();
    bool applyBatch(std::vector<Task>& batch);
    void handleFailure(const QString& what, int code);
    void holdBack(const std::vector<Task>& batch);
    void setWaitMessage(const QString& message);
    void pause(const QString& message);
    void announceChange();

    QString WriteCsv(const QSqlDatabase& db, const QString& file, const QString& needle,
                     int encoding, std::int64_t* written);

    // Window thread.
    bool openReader();
    void closeReader();

    const QString path_;
    const QString writerName_;
    const QString readerName_;

    mutable std::mutex lock_; // guards the queue and the pause state
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Task> queue_;
    std::uint64_t ticketsIssued_ = 0;
    std::uint64_t ticketsDone_ = 0;
    bool stopping_ = false;
    bool paused_ = false;
    QString pauseMessage_;
    std::chrono::steady_clock::time_point pausedAt_;
    std::atomic<bool> recording_{true};
    std::atomic<bool> changePending_{false};
    std::atomic<std::uint64_t> epoch_{0}; // counts databases begun anew, so readers reopen

    QString waitMessage_;

    // Writer thread only.
    bool writerOpen_ = false;
    bool busy_ = false;      // the last failure was another program holding the database
    std::vector<Task> held_; // work waiting for it to let go

    // Window thread only.
    bool readerOpen_ = false;
    std::uint64_t readerEpoch_ = 0;

    std::thread writer_;
    std::thread exporter_;
    std::atomic<bool> exporting_{false};
};

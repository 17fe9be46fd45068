/*
 * Reads history entries from the store in pages and serves them to a table view as formatted
 * cells. rows_ holds the matching entries from the newest down, ordered by falling id, and its
 * last id is where the next page begins. A new search or a reload replaces them, fetchMore adds
 * older ones at the bottom, and refresh compares them with a fresh read and reports only the
 * differences. Insertions, removals and resets go between Qt's begin and end calls, which attached
 * views depend on.
 */
#include "pages/history/history_model.h"

#include <QDateTime>

namespace {

// Texts are shown on one line; the tooltip holds the whole text, up to this many characters.
constexpr qsizetype kTooltipChars = 2000;

QString OneLine(QString text)
{
    // CR LF goes first so that the pair gives one mark: "a\r\nb" becomes "a ↵ b". Replacing the
    // single characters first would give two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ↵ "));
    text.replace(QLatin1Char('\n'), QStringLiteral(" ↵ "));
    text.replace(QLatin1Char('\r'), QStringLiteral(" ↵ "));
    return text;
}

// The store's update for a repeat sets only last_seen and seen_count. If it ever changes another
// column, that must be compared here too, or refresh would leave the old value on screen.
bool SameRow(const HistoryRow& a, const HistoryRow& b)
{
    return a.count == b.count && a.lastSeenMs == b.lastSeenMs;
}

} // namespace

HistoryModel::HistoryModel(HistoryStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store)
{
    reload();
}

void HistoryModel::setNeedle(const QString& needle)
{
    if (needle == needle_)
        return;
    needle_ = needle;
    reload();
}

void HistoryModel::reload()
{
    beginResetModel();
    rows_ = store_.Fetch(needle_, 0, kPageRows);
    // A short page marks the end. With exactly 200 matches the page is full, so exhausted_ stays
    // false until fetchMore reads an empty one.
    exhausted_ = int(rows_.size()) < kPageRows;
    endResetModel();
}

void HistoryModel::refresh()
{
    if (rows_.empty()) {
        reload();
        return;
    }
    // Everything from the oldest row read so far up to the newest: both lists run newest first,
    // so one walk over them tells inserted, removed and changed rows apart.
    const std::vector<HistoryRow> fresh = store_.Fetch(needle_, 0, -1, rows_.back().id);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < rows_.size() || j < fresh.size()) {
        // A fresh id above rows_[i] is an entry not held yet. With rows 7, 5 and fresh 9, 8, 7, 5
        // the run is 9, 8: it is inserted as rows 0 to 1, and i and j both move to 2, where each
        // list has 7.
        if (j < fresh.size() && (i >= rows_.size() || fresh[j].id > rows_[i].id)) {
            std::size_t end = j + 1; // the run of new rows before rows_[i]
            while (end < fresh.size() && (i >= rows_.size() || fresh[end].id > rows_[i].id))
                ++end;
            beginInsertRows({}, int(i), int(i + (end - j) - 1));
            rows_.insert(rows_.begin() + std::ptrdiff_t(i), fresh.begin() + std::ptrdiff_t(j),
                         fresh.begin() + std::ptrdiff_t(end));
            endInsertRows();
            i += end - j;
            j = end;
        } else if (i < rows_.size() && (j >= fresh.size() || rows_[i].id > fresh[j].id)) {
            // i stays put, because erasing moves the next row into its place.
            beginRemoveRows({}, int(i), int(i));
            rows_.erase(rows_.begin() + std::ptrdiff_t(i));
            endRemoveRows();
        } else {
            if (!SameRow(rows_[i], fresh[j])) {
                rows_[i] = fresh[j];
                emit dataChanged(index(int(i), 0), index(int(i), ColumnCount - 1));
            }
            ++i;
            ++j;
        }
    }
    // If everything read so far was deleted, older entries may still be in the store; reload
    // starts over and sets exhausted_ anew.
    if (rows_.empty())
        reload();
}

QString HistoryModel::text(int row) const
{
    return EntryText(entry(row));
}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const HistoryRow& row = rows_[std::size_t(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case TimeColumn:
            return QDateTime::fromMSecsSinceEpoch(row.lastSeenMs)
                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case SourceColumn:
            return SourceLabel(row.source);
        case TextColumn:
            return OneLine(EntryText(row));
        case CountColumn:
            return row.count;
        }
    } else if (role == Qt::ToolTipRole) {
        switch (index.column()) {
        case TimeColumn:
            // An invalid QVariant means no tooltip: an entry seen once has no separate first time
            // to show.
            return row.count > 1 ? QStringLiteral("首次：%1")
                                       .arg(QDateTime::fromMSecsSinceEpoch(row.firstSeenMs)
                                                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                 : QVariant();
        case SourceColumn:
            return row.file.isEmpty() ? QVariant() : QVariant(row.file);
        case TextColumn: {
            const QString text = EntryText(row);
            return text.size() > kTooltipChars ? text.left(kTooltipChars) + QStringLiteral("…")
                                               : text;
        }
        }
    } else if (role == Qt::TextAlignmentRole && index.column() == CountColumn) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TimeColumn:
        return QStringLiteral("时间");
    case SourceColumn:
        return QStringLiteral("来源");
    case TextColumn:
        return QStringLiteral("内容");
    case CountColumn:
        return QStringLiteral("次数");
    }
    return {};
}

bool HistoryModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !exhausted_;
}

void HistoryModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || exhausted_ || rows_.empty())
        return;
    // Continues below the oldest id held rather than at an offset, so entries added on top
    // meanwhile cause no row to be read twice.
    std::vector<HistoryRow> more = store_.Fetch(needle_, rows_.back().id, kPageRows);
    exhausted_ = int(more.size()) < kPageRows;
    // An empty page only settles exhausted_; beginInsertRows must not be given an empty range.
    if (more.empty())
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + more.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
    endInsertRows();
}

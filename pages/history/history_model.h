#pragma once

#include "pages/history/history_store.h"

#include <QAbstractTableModel>

#include <vector>

// The history as a table, newest first: time, source, text, count. Rows are read from the
// store a page at a time as the view scrolls, so a large history opens as fast as a small one.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { TimeColumn, SourceColumn, TextColumn, CountColumn, ColumnCount };

    // Rows read per fetch.
    static constexpr int kPageRows = 200;

    explicit HistoryModel(HistoryStore& store, QObject* parent = nullptr);

    // The search text; rows are read again from the newest.
    void setNeedle(const QString& needle);
    QString needle() const { return needle_; }

    // Reads the newest rows again from scratch.
    void reload();
    // Brings the rows read so far up to date with the store (new rows on top, changed counts,
    // removed rows), keeping the others, so a view keeps its selection and position.
    void refresh();

    // Whether every matching row has been read.
    bool allRead() const { return exhausted_; }

    const HistoryRow& entry(int row) const { return rows_[std::size_t(row)]; }
    // The row's text as shown (EntryText).
    QString text(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    HistoryStore& store_;
    QString needle_;
    std::vector<HistoryRow> rows_;
    bool exhausted_ = true;
};

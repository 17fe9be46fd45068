/*
 * Passes decode results to the data sender and the history through one observer, and turns
 * generated symbols into history entries directly. RouteResults installs the observer and
 * StopRoutingResults replaces it with an empty one. The observer holds plain pointers, so both
 * objects must outlive the routing.
 */
#include "result_routing.h"

#include "data_interface.h"

#include "capture/handoff/decode_frame.h"
#include "pages/generate/core/generated_symbols.h"
#include "pages/history/history_store.h"

#include <QFile>

namespace {

HistorySource HistorySourceOf(DecodeSource source)
{
    switch (source) {
    case DecodeSource::Camera:
        return HistorySource::Camera;
    case DecodeSource::Screen:
        return HistorySource::Screen;
    case DecodeSource::Picture:
        return HistorySource::Picture;
    }
    // Reached only by a value outside the three listed sources.
    return HistorySource::Picture;
}

} // namespace

void RouteResults(DataSender* sender, HistoryStore* history)
{
    SetDecodeObserver([sender, history](DecodeSource source, const DecodeResult* records, int count,
                                        const std::vector<std::string>& pictureNames) {
        for (int i = 0; i < count; ++i) {
            const DecodeResult& record = records[i];
            if (sender != nullptr)
                sender->Send(record.data, record.dataLength);
            if (history != nullptr) {
                HistoryEntry entry;
                entry.source = HistorySourceOf(source);
                // The explicit length keeps zero bytes inside the data, which a terminated string
                // would cut off.
                entry.bytes = QByteArray(record.data, record.dataLength);
                entry.version = record.qrVersion;
                entry.level = record.qrEccLevel;
                // Names are matched to records by index, so with a history there must be at least
                // count of them.
                entry.file =
                    QFile::decodeName(QByteArray::fromStdString(pictureNames[std::size_t(i)]));
                history->Record(std::move(entry));
            }
        }
    });
}

void RecordGenerated(HistoryStore& history, const GeneratedSymbol& symbol)
{
    HistoryEntry entry;
    // Batch and single symbols differ only in this source; the other fields are copied alike.
    entry.source = symbol.batch ? HistorySource::BatchGenerated : HistorySource::Generated;
    entry.bytes = symbol.text;
    entry.version = symbol.version;
    entry.level = symbol.level;
    entry.file = symbol.file;
    history.Record(std::move(entry));
}

void StopRoutingResults()
{
    SetDecodeObserver({});
}

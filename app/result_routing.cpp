#include "result_routing.h"

#include "data_interface.h"

#include "capture/handoff/decode_service.h"
#include "pages/generate/core/generated_symbols.h"
#include "pages/history/history_store.h"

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
    return HistorySource::Picture;
}

} // namespace

void RouteResults(DecodeService& decoder, DataSender* sender, HistoryStore* history)
{
    // Each connection ends with the object it serves.
    if (sender != nullptr)
        QObject::connect(&decoder, &DecodeService::decoded, sender,
                         [sender](const DecodeReport& report) {
                             for (const DecodedSymbol& symbol : report.symbols)
                                 sender->Send(symbol.bytes.constData(), int(symbol.bytes.size()));
                         });
    if (history != nullptr)
        QObject::connect(&decoder, &DecodeService::decoded, history,
                         [history](const DecodeReport& report) {
                             for (const DecodedSymbol& symbol : report.symbols) {
                                 HistoryEntry entry;
                                 entry.source = HistorySourceOf(report.source);
                                 entry.bytes = symbol.bytes;
                                 entry.version = symbol.version;
                                 entry.level = symbol.level;
                                 entry.file = report.pictures[std::size_t(symbol.picture)].file;
                                 history->Record(std::move(entry));
                             }
                         });
}

void RecordGenerated(HistoryStore& history, const GeneratedSymbol& symbol)
{
    HistoryEntry entry;
    entry.source = symbol.batch ? HistorySource::BatchGenerated : HistorySource::Generated;
    entry.bytes = symbol.text;
    entry.version = symbol.version;
    entry.level = symbol.level;
    entry.file = symbol.file;
    history.Record(std::move(entry));
}

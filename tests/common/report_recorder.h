#pragma once

#include "capture/handoff/decode_service.h"

#include <QCoreApplication>
#include <QObject>

#include <vector>

// Keeps the reports a decode service delivers, in order, while it lives.
class ReportRecorder : public QObject {
public:
    explicit ReportRecorder(DecodeService& service) : service_(service)
    {
        connect(&service, &DecodeService::decoded, this,
                [this](const DecodeReport& report) { reports_.push_back(report); });
    }

    // The reports delivered once the decodes asked for so far have finished and the queue has
    // been delivered.
    const std::vector<DecodeReport>& reports()
    {
        service_.WaitForDecodes();
        QCoreApplication::sendPostedEvents(&service_);
        return reports_;
    }

    // The reports delivered so far, without waiting or delivering the queue.
    const std::vector<DecodeReport>& delivered() const { return reports_; }

    // The texts of every symbol reported so far (after reports()), in order.
    std::vector<QByteArray> texts()
    {
        std::vector<QByteArray> all;
        for (const DecodeReport& report : reports())
            for (const DecodedSymbol& symbol : report.symbols)
                all.push_back(symbol.bytes);
        return all;
    }

private:
    DecodeService& service_;
    std::vector<DecodeReport> reports_;
};

// A report as a source would make it: one symbol for each text (version 1, level L), each read
// from its own picture named by files where given.
inline DecodeReport ReportOf(DecodeSource source, const QList<QByteArray>& texts,
                             const QStringList& files = {})
{
    DecodeReport report;
    report.source = source;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        report.pictures.push_back({QImage(), files.value(i), QSize(), 0});
        DecodedSymbol symbol;
        symbol.bytes = texts[i];
        symbol.version = 1;
        symbol.picture = int(i);
        report.symbols.push_back(symbol);
    }
    return report;
}

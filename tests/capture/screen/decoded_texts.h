#pragma once

#include "capture/handoff/decode_service.h"

#include <QString>
#include <QStringList>

// The texts of a report's symbols, sorted (the order symbols are found in may vary).
inline QStringList DecodedTexts(const DecodeReport& report)
{
    QStringList texts;
    for (const DecodedSymbol& symbol : report.symbols)
        texts << QString::fromLatin1(symbol.bytes);
    texts.sort();
    return texts;
}

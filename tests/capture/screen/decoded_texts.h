#pragma once

#include "capture/handoff/decode_frame.h"

#include <QString>
#include <QStringList>

// The texts of the last decode's results, sorted (the order symbols are found in may vary).
inline QStringList DecodedTexts()
{
    const DecodeResultSnapshot results = ReadDecodeResults();
    QStringList texts;
    for (int i = 0; i < results.count; ++i)
        texts << QString::fromLatin1(results.records[i].data, results.records[i].dataLength);
    texts.sort();
    return texts;
}

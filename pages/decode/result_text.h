#pragma once

#include "decode/decode_engine.h"

#include <QByteArray>

// How a record's data bytes become text, by index of the output-encoding list.
enum OutputEncoding : int {
    kOutputAsIs = 0,     // "UTF8编码": the bytes as they stand, read as GBK text
    kOutputUtf8Oem = 1,  // "UNICODE编码": the bytes read as UTF-8, shown in the OEM code page
    kOutputUtf8Ansi = 2, // "中文编码": the bytes read as UTF-8, shown in the ANSI code page
};

// The whole result text is held in this many bytes, terminating zero included, and one
// record's data is taken in at most this many (zero included) before it is converted. Longer
// text is cut at the last whole character that fits, so no character is ever split.
inline constexpr int kResultTextBytes = 2048;
inline constexpr int kRecordStageBytes = 1024;

// The result box text (GBK bytes, CR LF line ends) for count records: for each, the heading
// "解码信息 %d :" numbered from 1, then its data as text in the given encoding.
QByteArray BuildResultText(const DecodeResult* records, int count, int encoding);

// The length of the longest prefix of at most limit bytes that ends on a character boundary,
// for GBK text and for UTF-8 text.
qsizetype GbkPrefixLength(const QByteArray& text, qsizetype limit);
qsizetype Utf8PrefixLength(const QByteArray& text, qsizetype limit);

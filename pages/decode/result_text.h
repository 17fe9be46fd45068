#pragma once

#include "decode/decode_engine.h"

#include <QByteArray>
#include <QString>

// How a record's data bytes become text, by index of the output-encoding list.
enum OutputEncoding : int {
    kOutputAsIs = 0,     // "UTF8编码": the bytes as they stand, read as GBK text
    kOutputUtf8Oem = 1,  // "UNICODE编码": the bytes read as UTF-8, shown in the OEM code page
    kOutputUtf8Ansi = 2, // "中文编码": the bytes read as UTF-8, shown in the ANSI code page
    kOutputAuto = 3,     // "自动识别": the one reading the history and the command line use
};

// Under the first three entries the whole result text is held in this many GBK bytes,
// terminating zero included, and one record's data is taken in at most this many (zero
// included) before it is converted. Longer text is cut at the last whole character that fits,
// so no character is ever split. These entries read the data up to its first zero byte.
inline constexpr int kResultTextBytes = 2048;
inline constexpr int kRecordStageBytes = 1024;

// The result box text (CR LF line ends) for count records: for each, the heading
// "解码信息 %d :" numbered from 1, then its data as text in the given encoding. The first three
// entries show what their code page can (characters it lacks as '?'); "自动识别" shows every
// record whole, as RecordFullText gives it.
QString BuildResultText(const DecodeResult* records, int count, int encoding);

// The record's whole text as the output encoding reads it, for copies: its data up to the
// first zero byte read as GBK for "UTF8编码" and as UTF-8 for the next two, nothing cut or
// replaced by a code page; for "自动识别" the auto reading of all its data by its ECI
// designators, or its bytes in hexadecimal when they cannot be read as text.
QString RecordFullText(const DecodeResult& record, int encoding);

// The length of the longest prefix of at most limit bytes that ends on a character boundary,
// for GBK text and for UTF-8 text.
qsizetype GbkPrefixLength(const QByteArray& text, qsizetype limit);
qsizetype Utf8PrefixLength(const QByteArray& text, qsizetype limit);

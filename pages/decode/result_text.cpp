#include "pages/decode/result_text.h"

#include "pages/decode/core/symbol_text.h"
#include "platform/gbk.h"

#include <QString>

#include <cstring>
#include <vector>

namespace {

// "解码信息 %d :" followed by CR LF, as GBK bytes.
QByteArray Heading(int number)
{
    static const QByteArray prefix = ToGbk(QStringLiteral("解码信息 "));
    return prefix + QByteArray::number(number) + " :\r\n";
}

// The record's bytes up to the first zero, cut to fit the staging buffer.
QByteArray StagedData(const DecodeResult& record, bool utf8)
{
    const QByteArray bytes(record.data,
                           static_cast<qsizetype>(strnlen(record.data, sizeof record.data)));
    const qsizetype limit = kRecordStageBytes - 1;
    return bytes.left(utf8 ? Utf8PrefixLength(bytes, limit) : GbkPrefixLength(bytes, limit));
}

// The fixed entries, as their code page shows them: GBK bytes.
QByteArray RecordText(const DecodeResult& record, int encoding)
{
    if (encoding == kOutputAsIs)
        return StagedData(record, false);
    // Read as UTF-8, then written in the code page: what it lacks becomes '?'.
    return ToGbk(ReadSymbolText(StagedData(record, true), TextReading::Utf8).text);
}

} // namespace

qsizetype GbkPrefixLength(const QByteArray& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text.size();
    qsizetype at = 0;
    for (;;) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const qsizetype width = (lead >= 0x81 && lead <= 0xFE && at + 1 < text.size()) ? 2 : 1;
        if (at + width > limit)
            return at;
        at += width;
    }
}

qsizetype Utf8PrefixLength(const QByteArray& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text.size();
    qsizetype at = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of the character cut in two.
    for (int back = 0; back < 3 && at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
         ++back)
        --at;
    return at;
}

QString BuildResultText(const DecodeResult* records, int count, int encoding)
{
    if (encoding == kOutputAuto) {
        // Held whole: nothing is cut, so the box shows what a copy of all records gives.
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("解码信息 %1 :\r\n").arg(i + 1) +
                    RecordFullText(records[i], encoding) + QStringLiteral("\r\n");
        return text;
    }
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += Heading(i + 1);
        text += RecordText(records[i], encoding);
        text += "\r\n";
    }
    const qsizetype limit = kResultTextBytes - 1;
    if (text.size() > limit) {
        text.truncate(GbkPrefixLength(text, limit));
        if (text.endsWith('\r'))
            text.chop(1); // never half a line break
    }
    return ReadSymbolText(text, TextReading::Gbk).text;
}

QString RecordFullText(const DecodeResult& record, int encoding)
{
    if (encoding == kOutputAuto) {
        const SymbolText text = ReadRecordText(record, TextReading::Auto);
        return ShownText(text, QByteArrayView(record.data, qsizetype(record.dataLength)));
    }
    const QByteArray bytes(record.data, qsizetype(strnlen(record.data, sizeof record.data)));
    return ReadSymbolText(bytes, encoding == kOutputAsIs ? TextReading::Gbk : TextReading::Utf8)
        .text;
}

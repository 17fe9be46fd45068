#include "pages/decode/result_text.h"

#include "pages/decode/text_conversion.h"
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

QByteArray Converted(const QByteArray& staged, int (*convert)(const char*, char*, int))
{
    const int size = convert(staged.constData(), nullptr, 0);
    if (size <= 0)
        return {};
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    const int written = convert(staged.constData(), buffer.data(), size);
    return written > 0 ? QByteArray(buffer.data()) : QByteArray();
}

QByteArray RecordText(const DecodeResult& record, int encoding)
{
    switch (encoding) {
    case kOutputUtf8Ansi:
        return Converted(StagedData(record, true), Utf8ToAnsiText);
    case kOutputUtf8Oem:
        return Converted(StagedData(record, true), Utf8ToOemText);
    default:
        return StagedData(record, false);
    }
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

QByteArray BuildResultText(const DecodeResult* records, int count, int encoding)
{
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
    return text;
}

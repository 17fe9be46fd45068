/*
 * Converts UTF-8 text to GBK bytes; both public functions share one helper, so their results are
 * identical.
 */
#include "pages/decode/text_conversion.h"

#include "platform/gbk.h"

#include <QByteArray>
#include <QString>

#include <cstring>

namespace {

int Utf8ToGbkText(const char* source, char* target, int capacity)
{
    if (!source)
        return 0;
    const QByteArray gbk = ToGbk(QString::fromUtf8(source));
    // For "中" this is 2 bytes plus the zero, so 3. A successful call never returns 0, since even
    // empty text needs 1.
    const auto needed = static_cast<int>(gbk.size()) + 1;
    if (!target)
        return needed;
    if (capacity < needed)
        return 0;
    std::memcpy(target, gbk.constData(), gbk.size());
    target[gbk.size()] = '\0';
    return needed;
}

} // namespace

int Utf8ToOemText(const char* source, char* target, int capacity)
{
    return Utf8ToGbkText(source, target, capacity);
}

int Utf8ToAnsiText(const char* source, char* target, int capacity)
{
    return Utf8ToGbkText(source, target, capacity);
}

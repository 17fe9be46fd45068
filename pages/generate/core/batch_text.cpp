/*
 * Splits batch text into lines and finds those GBK cannot hold.
 */
#include "pages/generate/core/batch_text.h"

#include "platform/gbk.h"

QStringList SplitLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only one CR directly before the break is removed; a CR elsewhere stays in the line.
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

QList<int> LinesOutsideGbk(const QStringList& lines)
{
    QList<int> numbers;
    for (qsizetype index = 0; index < lines.size(); ++index)
        if (!CharactersOutsideGbk(lines[index]).isEmpty())
            numbers.append(int(index + 1));
    return numbers;
}

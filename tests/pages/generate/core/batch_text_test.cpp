#include "pages/generate/core/batch_text.h"

#include <gtest/gtest.h>

namespace {

std::string Shown(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return shown.toStdString();
}

TEST(SplitLines, LfAndCrLfBreakLinesAlike)
{
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"one\r\ntwo", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"one\r\ntwo\nthree", {"one", "two", "three"}},
        // A final break starts an empty line: the page counts it as a line typed.
        {"one\r\n", {"one", ""}},
        // Empty lines keep their places, so the lines after them keep their numbers.
        {"one\r\n\r\nthree", {"one", "", "three"}},
        // A carriage return inside a line is text, and only one ends a line.
        {"a\rb\r\nc", {"a\rb", "c"}},
        {"a\r\r\nb", {"a\r", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << Shown(c.text);
}

TEST(LinesOutsideGbk, NamesTheLinesThatWouldLoseCharacters)
{
    const struct {
        QStringList lines;
        QList<int> outside;
    } cases[] = {
        {{"plain", "中文", ""}, {}},
        // Hangul and emoji are not in GBK; a question mark typed is.
        {{"plain", "한국어", "why?", "\U0001F600"}, {2, 4}},
        {{"é", "ü"}, {}},
        {{"中文 🙂 mixed"}, {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinesOutsideGbk(c.lines), c.outside) << Shown(c.lines.join('\n'));
}

} // namespace

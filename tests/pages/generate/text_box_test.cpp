/*
 * Runs random edits on a real text box with a byte cap and on a plain string model, and compares
 * the two after each edit. The model works out by itself which part of an insertion fits, so the
 * cap is checked against a second calculation. Text, byte count and caret all have to agree. A
 * separate test covers the line breaks of the text read from a box.
 */
#include "pages/generate/text_box.h"

#include "platform/gbk.h"
#include "tests/common/test_seed.h"

#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextCursor>

namespace {

constexpr int kCap = 200;

// Line breaks count as CR LF, so "a\nb" takes 4 bytes, not 3.
qsizetype Bytes(const QString& plain)
{
    return GbkLength(WithCrLf(plain));
}

// The longest start of text, in whole characters, that fits in room bytes.
QString FittingStart(const QString& text, qsizetype room)
{
    // Stops at the first character that does not fit, even if a later one would: with room for 2
    // bytes, "a中b" gives "a".
    qsizetype kept = 0;
    while (kept < text.size()) {
        const qsizetype step = text[kept].isHighSurrogate() ? 2 : 1;
        const qsizetype bytes = Bytes(text.mid(kept, step));
        if (bytes > room)
            break;
        room -= bytes;
        kept += step;
    }
    return text.left(kept);
}

QString RandomPiece(QRandomGenerator& random)
{
    // Repeated letters make the place of an edit ambiguous to a plain comparison.
    static const QStringList alphabet = {"a", "a",  "b",  "Z",  "1",
                                         " ", "中", "文", "\n", QString::fromUtf8("😀")};
    QString piece;
    // About one piece in four has up to 120 characters, enough to run into the cap; the others
    // have up to 8.
    const int length = random.bounded(random.bounded(4) == 0 ? 120 : 8) + 1;
    for (int index = 0; index < length; ++index)
        piece += alphabet[random.bounded(int(alphabet.size()))];
    return piece;
}

// A position that does not fall inside a surrogate pair.
int RandomPosition(QRandomGenerator& random, const QString& text, int from)
{
    int position = from + random.bounded(int(text.size()) - from + 1);
    if (position > 0 && position < text.size() && text[position].isLowSurrogate())
        --position;
    // Stepping back off a surrogate pair must not put the end of a selection before its start.
    return qMax(position, from);
}

} // namespace

class TextBoxCapTest : public QObject {
    Q_OBJECT

private slots:
    void randomEditsKeepTheCapAndTheirPlace();
    void textOfBoxUsesCrLf();
};

void TextBoxCapTest::randomEditsKeepTheCapAndTheirPlace()
{
    QRandomGenerator random(TestSeed("TextBoxCap.RandomEdits", 20261215));

    QPlainTextEdit box;
    new GbkByteCap(&box, kCap);
    QString model;
    for (int edit = 0; edit < 1500; ++edit) {
        const int start = RandomPosition(random, model, 0);
        const int end = random.bounded(3) == 0 ? RandomPosition(random, model, start) : start;
        QTextCursor cursor = box.textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        box.setTextCursor(cursor);

        const QString kept = model.left(start) + model.mid(end);
        int caret = start;
        if (random.bounded(4) == 0) {
            box.textCursor().removeSelectedText();
            model = kept;
        } else {
            const QString piece = RandomPiece(random);
            box.insertPlainText(piece);
            // Room is counted after the selection is gone, so replaced text frees its bytes. With
            // 195 bytes kept, "中文中" has room for 5: two characters go in and the caret moves by 2.
            const QString fitted = FittingStart(piece, kCap - Bytes(kept));
            model = model.left(start) + fitted + model.mid(end);
            caret = start + int(fitted.size());
        }
        QCOMPARE(box.toPlainText(), model);
        QVERIFY(Bytes(box.toPlainText()) <= kCap);
        // Among repeated letters the text can match although the edit landed elsewhere; the caret
        // tells them apart.
        QCOMPARE(box.textCursor().position(), caret);
    }
}

void TextBoxCapTest::textOfBoxUsesCrLf()
{
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("a\nb"));
    box.moveCursor(QTextCursor::End);
    // A line separator breaks the line without starting a new paragraph, and must come out as CR
    // LF too.
    box.insertPlainText(QString(QChar::LineSeparator) + QStringLiteral("c"));
    QCOMPARE(TextOfBox(&box), QStringLiteral("a\r\nb\r\nc"));
}

QTEST_MAIN(TextBoxCapTest)
#include "text_box_test.moc"

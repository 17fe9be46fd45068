#include "pages/generate/text_box.h"

#include "pages/generate/core/batch_text.h"
#include "platform/gbk.h"
#include "platform/message.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

#include <limits>

namespace {

// Line and paragraph separators (Shift+Enter) are line breaks too.
QString WithPlainBreaks(QString text)
{
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

qsizetype CountedBytes(const QString& plain)
{
    return GbkLength(WithCrLf(plain));
}

} // namespace

QString TextOfBox(const QPlainTextEdit* box)
{
    return WithCrLf(WithPlainBreaks(box->toPlainText()));
}

GbkByteCap::GbkByteCap(QPlainTextEdit* box, int maxBytes)
    : QObject(box), box_(box), maxBytes_(maxBytes)
{
    forgetChange();
    connect(box->document(), &QTextDocument::contentsChange, this, &GbkByteCap::noteChange);
    connect(box, &QPlainTextEdit::textChanged, this, &GbkByteCap::enforce);
    enforce();
}

void GbkByteCap::forgetChange()
{
    changeStart_ = std::numeric_limits<qsizetype>::max();
    unchangedTail_ = std::numeric_limits<qsizetype>::max();
}

void GbkByteCap::noteChange(int position, int /*removed*/, int added)
{
    // The document counts one closing separator beyond the plain text.
    const qsizetype plainLength = box_->document()->characterCount() - 1;
    changeStart_ = qMin<qsizetype>(changeStart_, position);
    unchangedTail_ =
        qMin<qsizetype>(unchangedTail_, qMax<qsizetype>(0, plainLength - position - added));
}

void GbkByteCap::enforce()
{
    if (enforcing_)
        return;
    enforcing_ = true;
    const QString now = WithPlainBreaks(box_->toPlainText());
    if (CountedBytes(now) <= maxBytes_) {
        accepted_ = now;
        forgetChange();
        enforcing_ = false;
        return;
    }

    // The edit replaced one stretch of the accepted text: find it between the common prefix
    // and the common suffix, then keep as much of the new stretch as the cap leaves room for.
    qsizetype prefix = 0;
    const qsizetype shorter = qMin(now.size(), accepted_.size());
    const qsizetype prefixBound = qMin(shorter, changeStart_);
    while (prefix < prefixBound && now[prefix] == accepted_[prefix])
        ++prefix;
    qsizetype suffix = 0;
    const qsizetype suffixBound = qMin(shorter - prefix, unchangedTail_);
    while (suffix < suffixBound &&
           now[now.size() - 1 - suffix] == accepted_[accepted_.size() - 1 - suffix])
        ++suffix;
    // Never split a surrogate pair at either boundary.
    if (prefix > 0 && now[prefix - 1].isHighSurrogate())
        --prefix;
    if (suffix > 0 && now[now.size() - suffix].isLowSurrogate())
        --suffix;

    const QString kept = now.left(prefix) + now.right(suffix);
    qsizetype room = maxBytes_ - CountedBytes(kept);
    const QString inserted = now.mid(prefix, now.size() - prefix - suffix);
    qsizetype keep = 0;
    while (keep < inserted.size() && room > 0) {
        const qsizetype step =
            qMin<qsizetype>(inserted[keep].isHighSurrogate() ? 2 : 1, inserted.size() - keep);
        const qsizetype bytes = CountedBytes(inserted.mid(keep, step));
        if (bytes > room)
            break;
        room -= bytes;
        keep += step;
    }

    // Remove the excess in place so the cursor and the undo history stay sensible; the
    // textChanged this causes finds the text within the cap.
    QTextCursor cursor(box_->document());
    cursor.setPosition(int(prefix + keep));
    cursor.setPosition(int(prefix + inserted.size()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QTextCursor caret = box_->textCursor();
    caret.setPosition(int(prefix + keep));
    box_->setTextCursor(caret);

    accepted_ = WithPlainBreaks(box_->toPlainText());
    forgetChange();
    enforcing_ = false;
}

bool AcceptCharactersOutsideGbk(QWidget* parent, const QString& crlfText)
{
    const QString outside = CharactersOutsideGbk(crlfText);
    if (outside.isEmpty())
        return true;
    QString named;
    for (qsizetype at = 0; at < outside.size(); ++at) {
        // Keep surrogate pairs together and the characters apart.
        if (at > 0 && !outside[at].isLowSurrogate())
            named += QLatin1Char(' ');
        named += outside[at];
    }
    const QStringList lines = SplitLines(crlfText);
    if (lines.size() > 1) {
        QStringList numbers;
        for (const int number : LinesOutsideGbk(lines))
            numbers.append(QString::number(number));
        named += QStringLiteral("（第 %1 行）").arg(numbers.join(QStringLiteral("、")));
    }
    return AskYesNo(parent,
                    QStringLiteral("以下字符无法编码，生成的二维码中将变为“?”：\r\n%1\r\n\r\n"
                                   "是否继续生成？")
                        .arg(named));
}

#pragma once

#include <QObject>
#include <QString>

class QPlainTextEdit;
class QWidget;

// The text of a multi-line box as the pages count and encode it: every line break is CR LF,
// so a break counts 2 GBK bytes.
QString TextOfBox(const QPlainTextEdit* box);

// Before generating: when the text holds characters GBK lacks (they would become '?' in the
// symbol), names them, with their line numbers for text of several lines, and asks whether to
// generate anyway. True to go on.
bool AcceptCharactersOutsideGbk(QWidget* parent, const QString& crlfText);

// Keeps a multi-line box at no more than maxBytes GBK bytes (line breaks counting 2). Whatever
// typing or pasting adds beyond the cap is cut off at a character boundary, the way a
// single-line box with a length limit refuses the excess.
class GbkByteCap : public QObject {
    Q_OBJECT

public:
    GbkByteCap(QPlainTextEdit* box, int maxBytes);

private:
    void noteChange(int position, int removed, int added);
    void enforce();
    void forgetChange();

    QPlainTextEdit* box_;
    int maxBytes_;
    QString accepted_; // the last text within the cap; starts empty so any initial text counts
    bool enforcing_ = false;
    // Where the edits since the last check happened: the first changed position and the
    // length of the unchanged tail. They place the new text where a repeated run would leave
    // a plain comparison of old and new text guessing.
    qsizetype changeStart_ = 0;
    qsizetype unchangedTail_ = 0;
};

/*
 * Builds one address box from four frameless line edits with dot labels between them. Typed text
 * passes through a validator that limits each field to 0-255, while an event filter sees key
 * presses before the fields do and handles dots, arrows and whole-address pastes. Both the
 * automatic move after a third digit and the key handling go through moveTo. They share
 * movedOnTo_, which lets the next key press tell a redundant dot from a meant one.
 */
#include "ipv4_edit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QValidator>

namespace {

constexpr int kDotWidth = 6;

// Full-width digits and dots, as a Chinese input method types them, become their ASCII forms,
// so what the box shows is what it stores.
QString AsciiDigits(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(u'0' + (c.unicode() - 0xFF10));
        else if (c.unicode() == 0xFF0E || c.unicode() == 0x3002) // ． and 。
            c = QLatin1Char('.');
    }
    return text;
}

// Refuses bad input outright instead of calling it intermediate, so the edit that would make "256"
// never reaches the field.
class OctetValidator : public QValidator {
public:
    explicit OctetValidator(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int&) const override
    {
        // Rewrites the edit's text in place; the replacement is one character for one, so the
        // cursor position stays right.
        input = AsciiDigits(input);
        if (input.isEmpty())
            return Acceptable;
        if (input.size() > 3)
            return Invalid;
        // Only 0-9: other scripts' digits would show one number and store another.
        for (QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        return input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

} // namespace

Ipv4AddressEdit::Ipv4AddressEdit(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    for (int i = 0; i < 4; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("field%1").arg(i));
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaxLength(3);
        edit->setValidator(new OctetValidator(edit));
        edit->installEventFilter(this);
        fields_[i] = edit;
        if (i < 3) {
            // textEdited fires for the user's edits but not for setText, so setAddress and
            // pasteAddress do not trigger the move.
            connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                // Like the system control: a full field moves on to the next one.
                if (text.size() == 3 && fields_[i]->cursorPosition() == 3) {
                    moveTo(i + 1, 0);
                    fields_[i + 1]->selectAll();
                    // Set after the key that filled the field has already cleared it in
                    // fieldKeyPress, so it lasts until the next key. Typing "192." thus moves one
                    // field on, not two.
                    movedOnTo_ = i + 1;
                }
            });
        }
    }
    for (int i = 0; i < 3; ++i) {
        auto* dot = new QLabel(QStringLiteral("."), this);
        dot->setObjectName(QStringLiteral("dot%1").arg(i));
        dot->setAlignment(Qt::AlignCenter);
    }
    // Giving focus to the box as a whole puts the cursor in the first field.
    setFocusProxy(fields_[0]);
    layoutFields();
}

std::uint32_t Ipv4AddressEdit::address() const
{
    std::uint32_t value = 0;
    for (QLineEdit* edit : fields_)
        value = (value << 8) | static_cast<std::uint32_t>(edit->text().toUInt() & 0xFF);
    return value;
}

void Ipv4AddressEdit::setAddress(std::uint32_t address)
{
    // The shifts run 24, 16, 8, 0. Address 0 shows four zeros, whereas clear() leaves the fields
    // blank; address() returns 0 for both.
    for (int i = 0; i < 4; ++i)
        fields_[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
}

void Ipv4AddressEdit::clear()
{
    for (QLineEdit* edit : fields_)
        edit->clear();
}

void Ipv4AddressEdit::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layoutFields();
}

bool Ipv4AddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        for (int i = 0; i < 4; ++i) {
            // True keeps the key from the line edit; otherwise the field handles it as usual.
            if (watched == fields_[i])
                return fieldKeyPress(i, *static_cast<QKeyEvent*>(event)) ||
                       QFrame::eventFilter(watched, event);
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        // After a click in a field, a dot is no longer taken as the tail of the automatic move.
        movedOnTo_ = -1;
    }
    return QFrame::eventFilter(watched, event);
}

bool Ipv4AddressEdit::fieldKeyPress(int index, const QKeyEvent& key)
{
    // Read and reset before anything else, so the mark covers exactly one key press, whichever key
    // it is.
    const bool justMovedOn = movedOnTo_ == index;
    movedOnTo_ = -1;
    QLineEdit* edit = fields_[index];
    // Must come before the modifier test, since the usual paste shortcut holds Control. If the
    // clipboard has no whole address, false lets the field do its own paste.
    if (key.matches(QKeySequence::Paste))
        return pasteAddress();
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Period:
        // Absorbed after the box moved on by itself, and in an empty field.
        if (!justMovedOn && index < 3 && !edit->text().isEmpty()) {
            moveTo(index + 1, 0);
            fields_[index + 1]->selectAll();
        }
        // Used up in every case, even in the last field, so a plain dot never reaches the text.
        return true;
    case Qt::Key_Right:
        // With a selection, or with the cursor inside the text, the arrow keeps its normal meaning
        // within the field.
        if (index < 3 && !edit->hasSelectedText() &&
            edit->cursorPosition() == edit->text().size()) {
            moveTo(index + 1, 0);
            return true;
        }
        return false;
    case Qt::Key_Left:
        if (index > 0 && !edit->hasSelectedText() && edit->cursorPosition() == 0) {
            // The cursor lands behind the previous field's last digit, so moving left continues
            // without a jump.
            moveTo(index - 1, int(fields_[index - 1]->text().size()));
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Clears the target's selection, so callers that want typing to replace the old number call
// selectAll afterwards.
void Ipv4AddressEdit::moveTo(int index, int cursor)
{
    fields_[index]->setFocus();
    fields_[index]->deselect();
    fields_[index]->setCursorPosition(cursor);
}

bool Ipv4AddressEdit::pasteAddress()
{
    const QStringList parts =
        AsciiDigits(QGuiApplication::clipboard()->text().trimmed()).split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    // All four parts are checked before any field is written, so a refused paste leaves the
    // address unchanged. The sign tests are needed because toUInt accepts a leading "+".
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok);
        if (!ok || part.size() > 3 || value > 255 || part.startsWith(QLatin1Char('+')) ||
            part.startsWith(QLatin1Char('-')))
            return false;
    }
    // Going through a number drops leading zeros: "010" is stored as "10".
    for (int i = 0; i < 4; ++i)
        fields_[i]->setText(QString::number(parts[i].toUInt()));
    moveTo(3, int(fields_[3]->text().size()));
    return true;
}

void Ipv4AddressEdit::layoutFields()
{
    const QRect inside = contentsRect();
    // The division rounds down: 200 pixels inside give (200 - 18) / 4 = 45 per field, and 2 pixels
    // stay free at the right.
    const int fieldWidth = (inside.width() - 3 * kDotWidth) / 4;
    const auto dots = findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    int x = inside.left();
    for (int i = 0; i < 4; ++i) {
        fields_[i]->setGeometry(x, inside.top(), fieldWidth, inside.height());
        x += fieldWidth;
        if (i < 3 && i < dots.size()) {
            dots[i]->setGeometry(x, inside.top(), kDotWidth, inside.height());
            x += kDotWidth;
        }
    }
}

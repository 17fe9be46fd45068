#include "ipv4_edit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QResizeEvent>

namespace {

constexpr int kDotWidth = 6;

class OctetValidator : public QValidator {
public:
    explicit OctetValidator(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int&) const override
    {
        if (input.isEmpty())
            return Acceptable;
        if (input.size() > 3)
            return Invalid;
        for (QChar c : input)
            if (!c.isDigit())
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
            connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                // Like the system control: a full field moves on to the next one.
                if (text.size() == 3)
                    fields_[i + 1]->setFocus();
            });
        }
    }
    for (int i = 0; i < 3; ++i) {
        auto* dot = new QLabel(QStringLiteral("."), this);
        dot->setObjectName(QStringLiteral("dot%1").arg(i));
        dot->setAlignment(Qt::AlignCenter);
    }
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
        const auto* key = static_cast<QKeyEvent*>(event);
        for (int i = 0; i < 3; ++i) {
            if (watched == fields_[i] && key->key() == Qt::Key_Period) {
                fields_[i + 1]->setFocus();
                fields_[i + 1]->selectAll();
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void Ipv4AddressEdit::layoutFields()
{
    const QRect inside = contentsRect();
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

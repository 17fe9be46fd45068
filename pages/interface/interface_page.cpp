/*
 * Builds the settings page for sending decoded information to a network address, and moves its
 * values between the controls and the shared settings. The constructor only lays out the controls;
 * the stored values are filled in the first time the page is shown. Edits stay in the boxes until
 * the enable box is clicked: that click validates and stores them, saves the resulting on/off
 * state and announces it by signal. The page sends nothing itself and merely displays the status
 * text handed to it.
 */
#include "interface_page.h"

#include "interface_settings.h"

#include "pages/about/link_static.h"
#include "pages/about/maker_contact.h"
#include "platform/file_error.h"
#include "platform/ipv4_edit.h"
#include "platform/message.h"
#include "platform/page_layout.h"
#include "platform/skin.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>

namespace {

constexpr int kPortMaxChars = 6;
constexpr int kIntervalMaxChars = 2;

QLineEdit* AddDigitsEdit(QWidget* page, const DialogUnits& units, int id, int maxChars, int left,
                         int top, int width)
{
    auto* edit = AddControl<QLineEdit>(page, units, id, left, top, width, 14);
    edit->setMaxLength(maxChars);
    // The pattern also accepts an empty box, so Store has to check for that itself. The edit owns
    // the validator and deletes it.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

// Dotted-decimal parsing as the socket library does it; text that is no address gives
// 255.255.255.255.
std::uint32_t ParseAddress(const QByteArray& text)
{
    return ntohl(inet_addr(text.constData()));
}

// Shows a stored number whole, even when it is longer than what may be typed into the box:
// cutting it to the cap would show, and then store, a different value.
void ShowStoredNumber(QLineEdit* edit, std::int32_t value, int maxChars)
{
    const QString text = QString::number(value);
    // The limit must be raised before setText, which cuts text to it. With a cap of 2, a stored
    // 120 raises the limit to 3, and the box goes on accepting three digits afterwards.
    edit->setMaxLength(std::max(maxChars, int(text.size())));
    edit->setText(text);
}

QByteArray DottedText(std::uint32_t address)
{
    return QByteArray::number((address >> 24) & 0xFF) + '.' +
           QByteArray::number((address >> 16) & 0xFF) + '.' +
           QByteArray::number((address >> 8) & 0xFF) + '.' + QByteArray::number(address & 0xFF);
}

} // namespace

QString InterfacePage::Caption()
{
    return QStringLiteral("数据接口");
}

InterfacePage::InterfacePage(QWidget* parent) : QWidget(parent)
{
    const DialogUnits units;
    setFixedSize(units.size(379, 277));

    AddGroupBox(this, units, QStringLiteral("接口参数"), 5, 8, 236, 84);

    AddLabel(this, units, QStringLiteral("解码信息发送地址："), 13, 23, 72, 8);
    address_ = new Ipv4AddressEdit(this);
    SetControlId(address_, IDC_ADDRESS);
    units.place(address_, 91, 19, 100, 15);

    AddLabel(this, units, QStringLiteral("解码信息发送端口："), 13, 43, 72, 8);
    port_ = AddDigitsEdit(this, units, IDC_PORT, kPortMaxChars, 91, 41, 99);

    AddLabel(this, units, QStringLiteral("重复信息发送间隔："), 13, 65, 72, 8);
    interval_ = AddDigitsEdit(this, units, IDC_INTERVAL, kIntervalMaxChars, 91, 62, 98);

    enable_ = new QCheckBox(QStringLiteral("启用接口"), this);
    SetControlId(enable_, IDC_ENABLE);
    units.place(enable_, 193, 79, 44, 10);
    // clicked, unlike toggled, is not emitted by setChecked, so loading the state in Initialise or
    // correcting it in enableClicked does not run the handler again.
    connect(enable_, &QCheckBox::clicked, this, &InterfacePage::enableClicked);

    // What the sender last did: the last datagram or the last error.
    sendStatus_ =
        AddLabel(this, units, QStringLiteral("接口未启用"), 5, 96, 369, 20, IDC_SEND_STATUS);
    sendStatus_->setWordWrap(true);
    sendStatus_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sendStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    AddLabel(this, units, QStringLiteral("联系我们："), 6, 163, 150, 8);
    AddLabel(this, units, QString::fromUtf8(maker::kName), 6, 180, 200, 8);
    AddLabel(this, units, QString::fromUtf8(maker::kPhoneLine), 6, 197, 200, 8);
    mailLink_ = new CLinkStatic(QString::fromUtf8(maker::kMailLine), this);
    SetControlId(mailLink_, IDC_MAIL_LINK);
    units.place(mailLink_, 6, 214, 158, 8);
}

void InterfacePage::showEvent(QShowEvent* event)
{
    // A page can be shown many times; loading only once keeps edits not yet stored from being
    // overwritten when it comes back.
    if (!initialised_)
        Initialise();
    QWidget::showEvent(event);
}

void InterfacePage::Initialise()
{
    initialised_ = true;
    const InterfaceSettings& settings = CurrentSettings();
    address_->setAddress(ParseAddress(AddressText(settings)));
    ShowStoredNumber(port_, settings.port, kPortMaxChars);
    ShowStoredNumber(interval_, settings.repeatInterval, kIntervalMaxChars);
    enable_->setChecked(LoadInterfaceEnabled());
    mailLink_->SetTarget(QString::fromUtf8(maker::kMailUrl));
}

void InterfacePage::enableClicked(bool checked)
{
    // Switching on needs valid values; switching off always happens, the values being stored
    // as well when they are valid.
    const bool stored = Store();
    // Ticking the box with an empty port makes stored false, so on is false and the next line
    // takes the tick away again.
    const bool on = checked && stored;
    enable_->setChecked(on);
    SaveInterfaceEnabled(on);
    emit interfaceSwitched(on);
}

void InterfacePage::ShowSendStatus(const QString& text)
{
    sendStatus_->setText(text);
}

// Checks port, interval and address in that order, stopping at the first that fails, with the
// focus on its control. The settings are touched only after all three pass, so a refused click
// leaves them as they were.
bool InterfacePage::Store()
{
    if (port_->text().isEmpty()) {
        port_->setFocus();
        ShowMessage(this, QStringLiteral("请输入端口号码！"), MessageIcon::Error);
        return false;
    }
    if (interval_->text().isEmpty()) {
        interval_->setFocus();
        ShowMessage(this, QStringLiteral("请输入发送间隔！"), MessageIcon::Error);
        return false;
    }
    const std::uint32_t address = address_->address();
    // Zero is the address 0.0.0.0.
    if (address == 0) {
        address_->setFocus();
        ShowMessage(this, QStringLiteral("请输入有效的IP地址！"), MessageIcon::Error);
        return false;
    }
    InterfaceSettings& settings = CurrentSettings();
    SetAddressText(settings, DottedText(address));
    settings.port = port_->text().toInt();
    settings.repeatInterval = interval_->text().toInt();
    // The values hold for this run either way; a file that cannot be written is said.
    if (SaveSettings() != 1)
        ShowMessage(this,
                    WorkingFileNotWritten(QStringLiteral("pa.dat"), errno) +
                        QStringLiteral("\n\n设置仅在本次运行中有效。"),
                    MessageIcon::Warning);
    // True even when the file was not written, so the interface can still be switched on with the
    // values held in memory.
    return true;
}

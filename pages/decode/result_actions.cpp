/*
 * Builds the record picker with its copy and action buttons, and the two dialogs the action button
 * leads to. SetRecords copies the records and refills the list; a change of choice then runs
 * updateAction, which reads the chosen record's text, labels and enables the action button, and
 * emits recordChosen. Clicks read the text again through ChosenText, so copying and acting follow
 * the same choice and encoding. List index 0 stands for all records, and index n for records_[n -
 * 1].
 */
#include "pages/decode/result_actions.h"

#include "pages/decode/decode_page_ids.h"
#include "pages/decode/record_payload.h"
#include "platform/desktop.h"
#include "platform/window_title.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

const QString kOpenAddress = QStringLiteral("打开网址…");
const QString kShowWifi = QStringLiteral("Wi-Fi 信息…");

// Default for confirmOpen_. exec() blocks until the user answers, and closing the dialog by Esc or
// its frame counts as a refusal.
bool ConfirmWithDialog(QWidget* parent, const QString& address)
{
    OpenAddressDialog dialog(address, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

ResultActions::ResultActions(QWidget* parent) : QWidget(parent), confirmOpen_(ConfirmWithDialog)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    choice_ = new QComboBox(this);
    choice_->setObjectName(QString::number(DecodePageIds::IDC_RECORD_CHOICE));
    choice_->setToolTip(QStringLiteral("选择要复制的解码信息"));
    copy_ = new QPushButton(QStringLiteral("复制"), this);
    copy_->setObjectName(QString::number(DecodePageIds::IDC_COPY));
    copy_->setToolTip(QStringLiteral("把所选的解码信息复制到剪贴板"));
    action_ = new QPushButton(kOpenAddress, this);
    action_->setObjectName(QString::number(DecodePageIds::IDC_RECORD_ACTION));
    row->addWidget(choice_, 3);
    row->addWidget(copy_, 2);
    row->addWidget(action_, 4);

    connect(copy_, &QPushButton::clicked, this, &ResultActions::copyChosen);
    connect(action_, &QPushButton::clicked, this, &ResultActions::actOnChosen);
    connect(choice_, &QComboBox::currentIndexChanged, this, &ResultActions::updateAction);
    // Last, because SetRecords uses all three widgets; it also puts the "全部" entry in the list.
    Clear();
}

void ResultActions::SetRecords(const DecodeResult* records, int count, int encoding)
{
    // Read before clear() loses it. With "第2条" chosen (index 2), the same three records in another
    // encoding keep index 2; three different ones go back to 0.
    const int kept = choice_->currentIndex();
    // Compared before assign() overwrites the old records. Whole structs are compared byte for
    // byte, and count > 0 keeps memcmp away from the null pointer Clear passes.
    const bool sameRecords =
        int(records_.size()) == count && count > 0 &&
        std::memcmp(records_.data(), records, sizeof(DecodeResult) * std::size_t(count)) == 0;
    records_.assign(records, records + std::max(count, 0));
    encoding_ = encoding;
    // Refilling would otherwise fire currentIndexChanged midway: clear() leaves index -1, which
    // chosenRecord turns into -2. The blocker lasts to the end of the function, so the
    // updateAction call below makes the single announcement.
    const QSignalBlocker quiet(choice_);
    choice_->clear();
    choice_->addItem(QStringLiteral("全部"));
    for (int i = 1; i <= count; ++i)
        choice_->addItem(QStringLiteral("第%1条").arg(i));
    // A new encoding shows the same records again: the choice stays.
    choice_->setCurrentIndex(sameRecords && kept >= 0 ? kept : (count == 1 ? 1 : 0));
    choice_->setEnabled(count > 0);
    copy_->setEnabled(count > 0);
    updateAction();
}

void ResultActions::Clear()
{
    SetRecords(nullptr, 0, encoding_);
}

int ResultActions::chosenRecord() const
{
    return choice_->currentIndex() - 1;
}

QString ResultActions::ChosenText() const
{
    const int chosen = chosenRecord();
    if (chosen >= 0 && chosen < int(records_.size()))
        return RecordFullText(records_[std::size_t(chosen)], encoding_);
    // All of them, as the result box shows them but never cut short.
    QString text;
    // Records A and B give two headed blocks, each ending in one LF, where the result box text has
    // CR LF; a single chosen record is returned above without a heading.
    for (std::size_t i = 0; i < records_.size(); ++i)
        text += QStringLiteral("解码信息 %1 :\n").arg(i + 1) +
                RecordFullText(records_[i], encoding_) + QLatin1Char('\n');
    return text;
}

void ResultActions::copyChosen()
{
    // With no records ChosenText is empty, and setting it would wipe what the clipboard holds.
    if (!records_.empty())
        QGuiApplication::clipboard()->setText(ChosenText());
}

void ResultActions::updateAction()
{
    // With "全部" chosen the text stays empty, both parsers refuse it and the button is disabled,
    // even if some record is an address.
    const int chosen = chosenRecord();
    const QString text = chosen >= 0 && chosen < int(records_.size())
                             ? RecordFullText(records_[std::size_t(chosen)], encoding_)
                             : QString();
    const bool wifi = WifiNetworkOf(text).has_value();
    action_->setText(wifi ? kShowWifi : kOpenAddress);
    action_->setEnabled(wifi || WebAddressOf(text).has_value());
    emit recordChosen(chosen);
}

void ResultActions::actOnChosen()
{
    // A local copy, so records replaced while the question is open do not change what is opened.
    // Wi-Fi is tested first, as in updateAction, so the click does what the caption says.
    const QString text = ChosenText();
    if (const auto network = WifiNetworkOf(text)) {
        // open() returns at once, so the dialog lives on the heap and deletes itself on closing;
        // it copies the network's text into its widgets, as network ends with this block.
        auto* dialog = new WifiDialog(*network, window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        return;
    }
    // Opened only after the user has seen the whole address and agreed.
    if (const auto address = WebAddressOf(text); address && confirmOpen_(window(), text.trimmed()))
        OpenWithDesktop(address->toString(QUrl::FullyEncoded));
}

OpenAddressDialog::OpenAddressDialog(const QString& address, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(WindowTitle());
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("是否用浏览器打开以下网址？"), this));
    // The whole address, however long, wrapped anywhere and selectable.
    auto* shown = new QPlainTextEdit(address, this);
    shown->setObjectName(QStringLiteral("address"));
    shown->setReadOnly(true);
    shown->setWordWrapMode(QTextOption::WrapAnywhere);
    shown->setFixedHeight(shown->fontMetrics().lineSpacing() * 4 + 12);
    shown->setMinimumWidth(shown->fontMetrics().averageCharWidth() * 48);
    column->addWidget(shown);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("打开"), QDialogButtonBox::AcceptRole);
    // Without an explicit default the button box would make the accept button the default, and
    // Enter would open the address.
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setDefault(true);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

WifiDialog::WifiDialog(const WifiNetwork& network, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(WindowTitle());
    auto* form = new QFormLayout(this);
    auto* name = new QLabel(network.name, this);
    name->setObjectName(QStringLiteral("name"));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("网络名称："), name);
    auto* security = new QLabel(SecurityLabel(network), this);
    security->setObjectName(QStringLiteral("security"));
    form->addRow(QStringLiteral("安全类型："), security);
    if (network.hidden)
        form->addRow(QStringLiteral("隐藏网络："), new QLabel(QStringLiteral("是"), this));

    password_ = new QLineEdit(network.password, this);
    password_->setObjectName(QStringLiteral("password"));
    password_->setReadOnly(true);
    password_->setEchoMode(QLineEdit::Password);
    auto* reveal = new QCheckBox(QStringLiteral("显示密码"), this);
    reveal->setObjectName(QStringLiteral("reveal"));
    auto* copyPassword = new QPushButton(QStringLiteral("复制密码"), this);
    copyPassword->setObjectName(QStringLiteral("copyPassword"));
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(password_, 1);
    passwordRow->addWidget(reveal);
    passwordRow->addWidget(copyPassword);
    form->addRow(QStringLiteral("密码："), passwordRow);
    const bool hasPassword = !network.password.isEmpty();
    reveal->setEnabled(hasPassword);
    copyPassword->setEnabled(hasPassword);
    // Only the display changes: text() returns the real password in either echo mode, so copying
    // works without revealing it.
    connect(reveal, &QCheckBox::toggled, this, [this](bool shown) {
        password_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(copyPassword, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(password_->text()); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

#include "about_page.h"

#include "link_static.h"
#include "maker_contact.h"

#include "platform/dialog_units.h"

#include <QLabel>
#include <QPixmap>

namespace {

QLabel* AddLabel(QWidget* page, const DialogUnits& units, const char* text, int left, int top,
                 int width)
{
    auto* label = new QLabel(QString::fromUtf8(text), page);
    units.place(label, left, top, width, 8);
    return label;
}

CLinkStatic* AddLink(QWidget* page, const DialogUnits& units, int id, const char* text, int left,
                     int top, int width)
{
    auto* link = new CLinkStatic(QString::fromUtf8(text), page);
    link->setObjectName(QString::number(id));
    units.place(link, left, top, width, 8);
    return link;
}

} // namespace

QString CTarvel::Caption()
{
    return QStringLiteral("关于岚穹");
}

CTarvel::CTarvel(QWidget* parent) : QWidget(parent)
{
    const DialogUnits units;
    setFixedSize(units.size(394, 280));

    banner_ = new QLabel(this);
    banner_->setObjectName(QString::number(IDC_BANNER));
    banner_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    banner_->setAlignment(Qt::AlignCenter);
    units.place(banner_, 0, 0, 393, 53);
    // A picture that cannot be loaded leaves the banner area empty.
    const QPixmap picture(QStringLiteral(":/about/banner155.bmp"));
    if (!picture.isNull())
        banner_->setPixmap(picture);

    AddLabel(this, units, "岚穹二维码工具 1.0 ", 2, 57, 136);
    AddLabel(this, units, "Release 2012.06.12", 2, 74, 73);
    makerLink_ = AddLink(this, units, IDC_MAKER_LINK, maker::kName, 2, 91, 129);
    AddLabel(this, units, "联系我们：", 2, 119, 150);
    const char* contactLines[] = {maker::kPostalLine, maker::kPostCodeLine, maker::kPhoneLine,
                                  maker::kFaxLine};
    int top = 136;
    for (const char* line : contactLines) {
        AddLabel(this, units, line, 2, top, 200);
        top += 17;
    }
    mailLink_ = AddLink(this, units, IDC_MAIL_LINK, maker::kMailLine, 2, 204, 158);
    webLink_ = AddLink(this, units, IDC_WEB_LINK, maker::kWebLine, 2, 221, 164);

    makerLink_->SetTarget(QString::fromUtf8(maker::kWebUrl));
    webLink_->SetTarget(QString::fromUtf8(maker::kWebUrl));
    mailLink_->SetTarget(QString::fromUtf8(maker::kMailUrl));
}

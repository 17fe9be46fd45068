/*
 * Builds the about page once, in its constructor, as a fixed-size sheet placed in dialog units.
 * Captions become plain labels, while the three links are clickable controls whose targets are set
 * after they are created. The page is the Qt parent of the links and deletes them, so the link
 * pointers it keeps do not own anything.
 */
#include "about_page.h"

#include "link_static.h"
#include "maker_contact.h"

#include "platform/page_layout.h"

#include <qrtool_version.h>

#include <QLabel>
#include <QPixmap>

namespace {

// The text is taken as UTF-8, and the height is fixed at 8 units, the same as the page's labels.
// The link has an empty target until SetTarget is called.
CLinkStatic* AddLink(QWidget* page, const DialogUnits& units, int id, const char* text, int left,
                     int top, int width)
{
    auto* link = new CLinkStatic(QString::fromUtf8(text), page);
    SetControlId(link, id);
    units.place(link, left, top, width, 8);
    return link;
}

} // namespace

QString AboutPage::Caption()
{
    return QStringLiteral("关于岚穹");
}

AboutPage::AboutPage(QWidget* parent) : QWidget(parent)
{
    const DialogUnits units;
    setFixedSize(units.size(394, 280));

    banner_ = AddControl<QLabel>(this, units, IDC_BANNER, 0, 0, 393, 53);
    banner_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    banner_->setAlignment(Qt::AlignCenter);
    // A picture that cannot be loaded leaves the banner area empty.
    const QPixmap picture(QStringLiteral(":/about/banner155.bmp"));
    if (!picture.isNull())
        banner_->setPixmap(picture);

    AddLabel(this, units, QStringLiteral("岚穹二维码工具 %1 ").arg(QLatin1String(kQrToolVersion)),
             2, 57, 136, 8);
    AddLabel(this, units, QStringLiteral("Release 2012.06.12"), 2, 74, 73, 8);
    makerLink_ = AddLink(this, units, IDC_MAKER_LINK, maker::kName, 2, 91, 129);
    AddLabel(this, units, QStringLiteral("联系我们："), 2, 119, 150, 8);
    const char* contactLines[] = {maker::kPostalLine, maker::kPostCodeLine, maker::kPhoneLine,
                                  maker::kFaxLine};
    int top = 136;
    for (const char* line : contactLines) {
        AddLabel(this, units, QString::fromUtf8(line), 2, top, 200, 8);
        top += 17;
    }
    mailLink_ = AddLink(this, units, IDC_MAIL_LINK, maker::kMailLine, 2, 204, 158);
    webLink_ = AddLink(this, units, IDC_WEB_LINK, maker::kWebLine, 2, 221, 164);

    makerLink_->SetTarget(QString::fromUtf8(maker::kWebUrl));
    webLink_->SetTarget(QString::fromUtf8(maker::kWebUrl));
    mailLink_->SetTarget(QString::fromUtf8(maker::kMailUrl));
}

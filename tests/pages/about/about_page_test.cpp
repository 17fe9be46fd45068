/*
 * Drives the about page's link control and the page itself with synthetic mouse events, and checks
 * what would be opened instead of opening it. init() sends desktop opens into opened_ and builds a
 * parent with one link; the tests then paint that link, click or hover it, and look at opened_,
 * the tracking flag or the cursor shape. Painting has to come first, because a link takes no
 * clicks before its first paint. The last test builds a real AboutPage and looks its parts up by
 * object name.
 */
#include "pages/about/about_page.h"
#include "pages/about/link_static.h"

#include "platform/desktop.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

class AboutPageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void isUnmeasuredAndUnclickableBeforeItsFirstPaint();
    void opensOnlyWhenTheTextItselfIsClicked_data();
    void opensOnlyWhenTheTextItselfIsClicked();
    void firstMoveOnlyStartsTracking();
    void leavingEndsTrackingAndRestoresTheArrow();
    void linkWithoutTargetOpensAnEmptyTarget();
    void pageShowsBannerAndLinksWithTheirTargets();

private:
    // grab() renders the widget at once, so the link has been painted when this returns, without
    // waiting for the event loop.
    void paint(QWidget* widget) { widget->grab(); }
    void move(CLinkStatic* link, QPoint at);
    int textWidth(CLinkStatic* link) const;

    QWidget* parent_ = nullptr;
    CLinkStatic* link_ = nullptr;
    QStringList opened_;
};

void AboutPageTest::init()
{
    opened_.clear();
    // The sink captures this test object and stays installed until replaced, hence the empty one
    // set in cleanup().
    SetDesktopOpenSink([this](const QString& target) { opened_.append(target); });
    parent_ = new QWidget;
    parent_->resize(400, 100);
    link_ = new CLinkStatic(QStringLiteral("电子邮件：someone@example.com"), parent_);
    link_->setGeometry(0, 0, 380, 20); // wider than the text: the rest must not click
    link_->SetTarget(QStringLiteral("mailto:someone@example.com"));
    parent_->show();
}

void AboutPageTest::cleanup()
{
    // Deletes link_ and the links that tests add under parent_ along with it.
    delete parent_;
    SetDesktopOpenSink({});
}

void AboutPageTest::move(CLinkStatic* link, QPoint at)
{
    QMouseEvent event(QEvent::MouseMove, at, link->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(link, &event);
}

// Measures with the parent's font, underlined, to match what the link draws; the control's own
// width of 380 says nothing about where the text ends.
int AboutPageTest::textWidth(CLinkStatic* link) const
{
    QFont font = parent_->font();
    font.setUnderline(true);
    return QFontMetrics(font).horizontalAdvance(link->text());
}

void AboutPageTest::isUnmeasuredAndUnclickableBeforeItsFirstPaint()
{
    // A child added to a parent already on screen stays hidden until shown, so this link gets no
    // paint; calling Measure() by hand must not make it clickable.
    auto* fresh = new CLinkStatic(QStringLiteral("never painted"), parent_);
    fresh->SetTarget(QStringLiteral("https://www.example.com/"));
    fresh->Measure();
    QVERIFY(!fresh->HitTest(QPoint(1, 1)));
    QTest::mouseClick(fresh, Qt::LeftButton, {}, QPoint(1, 1));
    QVERIFY(opened_.isEmpty());
}

void AboutPageTest::opensOnlyWhenTheTextItselfIsClicked_data()
{
    QTest::addColumn<int>("xFromTextEnd"); // negative: inside the text
    QTest::addColumn<bool>("opens");
    QTest::newRow("start of text") << -1000 << true;
    QTest::newRow("last pixel of text") << -1 << true;
    QTest::newRow("first pixel right of text") << 0 << false;
    QTest::newRow("far right, inside the control") << 40 << false;
}

void AboutPageTest::opensOnlyWhenTheTextItselfIsClicked()
{
    QFETCH(int, xFromTextEnd);
    QFETCH(bool, opens);
    paint(link_);
    // With text 200 pixels wide the rows click at 0 (−800 clamped), 199, 200 and 240; the last two
    // lie inside the control but past the text.
    const int x = std::max(0, textWidth(link_) + xFromTextEnd);
    QTest::mouseClick(link_, Qt::LeftButton, {}, QPoint(x, 5));
    QCOMPARE(opened_.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(opened_[0], QStringLiteral("mailto:someone@example.com"));
}

void AboutPageTest::firstMoveOnlyStartsTracking()
{
    paint(link_);
    QVERIFY(!link_->isTracking());
    move(link_, QPoint(3, 5));
    QVERIFY(link_->isTracking());
    QCOMPARE(link_->cursor().shape(), Qt::ArrowCursor);

    // The hand needs a second move: the first one, though already over the text, leaves the arrow
    // in place.
    move(link_, QPoint(4, 5));
    QCOMPARE(link_->cursor().shape(), Qt::PointingHandCursor);
    move(link_, QPoint(textWidth(link_) + 10, 5));
    QCOMPARE(link_->cursor().shape(), Qt::ArrowCursor);
}

void AboutPageTest::leavingEndsTrackingAndRestoresTheArrow()
{
    paint(link_);
    move(link_, QPoint(3, 5));
    move(link_, QPoint(4, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link_, &leave);
    QVERIFY(!link_->isTracking());
    QCOMPARE(link_->cursor().shape(), Qt::ArrowCursor);
    move(link_, QPoint(4, 5)); // tracking starts again; the cursor stays
    QCOMPARE(link_->cursor().shape(), Qt::ArrowCursor);
}

void AboutPageTest::linkWithoutTargetOpensAnEmptyTarget()
{
    auto* bare = new CLinkStatic(QStringLiteral("no target"), parent_);
    bare->setGeometry(0, 40, 200, 20);
    bare->show();
    paint(bare);
    QTest::mouseClick(bare, Qt::LeftButton, {}, QPoint(2, 2));
    // One entry that is empty, not an empty list: the click still reaches the desktop call.
    QCOMPARE(opened_, QStringList{QString()});
}

void AboutPageTest::pageShowsBannerAndLinksWithTheirTargets()
{
    AboutPage page;
    page.show();
    auto* banner = page.findChild<QLabel*>("1056");
    QVERIFY(banner);
    QCOMPARE(banner->pixmap().size(), QSize(583, 102));

    const auto web = page.findChild<CLinkStatic*>("1071")->target();
    QVERIFY(web.startsWith("https://"));
    QCOMPARE(page.findChild<CLinkStatic*>("1064")->target(), web);
    QVERIFY(page.findChild<CLinkStatic*>("1070")->target().startsWith("mailto:"));

    // The product line names the project's version, the one the package carries.
    const QString product = QStringLiteral("岚穹二维码工具 %1 ").arg(QRTOOL_PROJECT_VERSION);
    const auto labels = page.findChildren<QLabel*>();
    // The label is found by its whole text, trailing space included, so a change of wording on the
    // page has to be repeated here.
    const bool hasProduct = std::any_of(labels.begin(), labels.end(),
                                        [&](QLabel* label) { return label->text() == product; });
    QVERIFY(hasProduct);
}

QTEST_MAIN(AboutPageTest)
#include "about_page_test.moc"

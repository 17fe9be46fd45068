/*
 * Checks two styling helpers by the geometry they produce in a shown window. Each test builds a
 * small page, applies the helper before showing it, waits until the window is exposed and then
 * measures.
 */
#include "platform/skin.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QScrollBar>
#include <QStyleOptionGroupBox>
#include <QTest>

class SkinTest : public QObject {
    Q_OBJECT

private slots:
    void dropDownShowsFifteenRowsAndScrolls();
    void groupBoxTitleSitsOnItsFrame();
};

void SkinTest::dropDownShowsFifteenRowsAndScrolls()
{
    QWidget page;
    page.resize(300, 200);
    auto* list = new QComboBox(&page);
    for (int i = 0; i < 41; ++i)
        list->addItem(QString::number(i));
    // Applied before the popup first opens, and with fewer rows than the 41 entries, so the limit
    // has to take effect.
    LimitDropDownRows(list, 15);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    list->showPopup();
    QAbstractItemView* view = list->view();
    QTRY_VERIFY(view->isVisible());
    const int rowHeight = view->sizeHintForRow(0);
    // Measured in row heights, since fonts and styles differ; one row either side of 15 is allowed
    // for margins.
    QVERIFY(view->viewport()->height() <= 16 * rowHeight);
    QVERIFY(view->viewport()->height() >= 14 * rowHeight);
    // A range above zero means that the hidden entries can be scrolled to and were not cut off.
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
    list->hidePopup();
}

void SkinTest::groupBoxTitleSitsOnItsFrame()
{
    QWidget page;
    auto* box = new QGroupBox(QStringLiteral("参数："), &page);
    box->setGeometry(10, 10, 200, 100);
    PutTitleOnFrame(box);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Filled by hand because the group box's own initStyleOption is protected. Title, alignment
    // and line width should match the real box, or the rectangles below would describe another
    // layout.
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    option.textAlignment = box->alignment();
    const QRect frame =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The frame's top line runs through the title's height.
    QVERIFY2(frame.top() > label.top() && frame.top() < label.bottom(),
             qPrintable(QStringLiteral("frame top %1, label %2..%3")
                            .arg(frame.top())
                            .arg(label.top())
                            .arg(label.bottom())));
}

QTEST_MAIN(SkinTest)
#include "skin_test.moc"

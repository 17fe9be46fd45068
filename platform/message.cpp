#include "message.h"

#include "window_title.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// Title-bar room besides the caption: window icon and the three buttons of a usual window
// manager, with their margins.
constexpr int kTitleBarExtra = 160;

MessageSink& Sink()
{
    static MessageSink sink;
    return sink;
}

QuestionSink& Questions()
{
    static QuestionSink sink;
    return sink;
}

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

int CaptionWidth(const QWidget& box)
{
    // Window managers draw the title in about the application font, often bold.
    QFont title = QApplication::font("QMdiSubWindowTitleBar");
    title.setBold(true);
    const int textWidth = std::max(QFontMetrics(title).horizontalAdvance(WindowTitle()),
                                   box.fontMetrics().horizontalAdvance(WindowTitle()));
    return textWidth + kTitleBarExtra;
}

void FitCaption(QMessageBox& box)
{
    // QMessageBox sizes itself from its text and ignores a minimum width; a spacer across the
    // bottom of its grid is what widens it.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(CaptionWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon)
{
    if (Sink()) {
        Sink()(parent, text, icon);
        return;
    }
    QMessageBox box(BoxIcon(icon), WindowTitle(), text, QMessageBox::Ok, parent);
    FitCaption(box);
    box.exec();
}

bool AskYesNo(QWidget* parent, const QString& text)
{
    if (Questions())
        return Questions()(parent, text);
    QMessageBox box(QMessageBox::Question, WindowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    FitCaption(box);
    return box.exec() == QMessageBox::Yes;
}

void SetMessageSink(MessageSink sink)
{
    Sink() = std::move(sink);
}

void SetQuestionSink(QuestionSink sink)
{
    Questions() = std::move(sink);
}

#include "message.h"

#include "window_title.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTimer>
#include <QWindow>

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

// A window shown a moment ago may not be on the screen yet: a Wayland compositor maps it only
// after it has answered the window's first configure. A box shown before that has no window to
// sit over and the compositor places it anywhere, often at a screen edge.
void WaitUntilOnScreen(QWidget* parent)
{
    if (!parent || !parent->window()->isVisible())
        return;
    const QWindow* window = parent->window()->windowHandle();
    QDeadlineTimer deadline(1000);
    while (window && !window->isExposed() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

// A message box of ours: over parent's window, its text selectable so that a command it names
// can be copied.
void PrepareBox(QMessageBox& box)
{
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    FitCaption(box);
    WaitUntilOnScreen(box.parentWidget());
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
    PrepareBox(box);
    box.exec();
}

bool AskYesNo(QWidget* parent, const QString& text)
{
    if (Questions())
        return Questions()(parent, text);
    QMessageBox box(QMessageBox::Question, WindowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    PrepareBox(box);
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

#include "message.h"

#include "window_title.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStringList>
#include <QTimer>
#include <QWindow>

namespace {

// Title-bar room besides the caption: window icon and the three buttons of a usual window
// manager, with their margins.
constexpr int kTitleBarExtra = 160;

// The widest a line of a box's text may be, and the most lines a box shows.
constexpr int kTextWidth = 520;
constexpr int kMaxLines = 30;

// The longest start of line that fits width: broken after a blank where there is one in the
// second half, else between two characters (Chinese text and long paths have no blanks).
qsizetype FittingLength(const QString& line, const QFontMetrics& metrics, int width)
{
    qsizetype length = 0;
    int used = 0;
    while (length < line.size()) {
        // A character outside the basic plane is two UTF-16 units and is never split.
        const qsizetype step = line[length].isHighSurrogate() && length + 1 < line.size() ? 2 : 1;
        const int advance = metrics.horizontalAdvance(line.mid(length, step));
        if (length > 0 && used + advance > width)
            break;
        used += advance;
        length += step;
    }
    if (length < line.size()) {
        const qsizetype blank = line.lastIndexOf(QLatin1Char(' '), length - 1);
        if (blank > length / 2)
            return blank + 1;
    }
    return length;
}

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

QString WrapMessageText(const QString& text, const QFontMetrics& metrics, int width, int maxLines)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    for (QString line : normalised.split(QLatin1Char('\n'))) {
        do {
            if (lines.size() == maxLines) {
                lines.back() = QStringLiteral("…");
                return lines.join(QLatin1Char('\n'));
            }
            const qsizetype length = metrics.horizontalAdvance(line) <= width
                                         ? line.size()
                                         : FittingLength(line, metrics, width);
            lines.append(line.left(length));
            line.remove(0, length);
        } while (!line.isEmpty());
    }
    return lines.join(QLatin1Char('\n'));
}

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
    QMessageBox box(BoxIcon(icon), WindowTitle(), QString(), QMessageBox::Ok, parent);
    box.setText(WrapMessageText(text, box.fontMetrics(), kTextWidth, kMaxLines));
    PrepareBox(box);
    box.exec();
}

bool AskYesNo(QWidget* parent, const QString& text)
{
    if (Questions())
        return Questions()(parent, text);
    QMessageBox box(QMessageBox::Question, WindowTitle(), QString(),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setText(WrapMessageText(text, box.fontMetrics(), kTextWidth, kMaxLines));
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

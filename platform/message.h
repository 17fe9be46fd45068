#pragma once

#include <QString>

#include <functional>

class QFontMetrics;
class QMessageBox;
class QWidget;

enum class MessageIcon { Error, Information, Warning };

// Shows a modal message box with the window title as caption and an OK button only.
// Lower layers never call this; only pages talk to the user.
void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon);

// Asks a question in a modal box with the window title as caption and the buttons Yes and No
// (No the default). True for Yes.
bool AskYesNo(QWidget* parent, const QString& text);

// Where messages go instead of a real box, so tests can record them. An empty sink restores
// the real message box.
using MessageSink = std::function<void(QWidget* parent, const QString& text, MessageIcon icon)>;
void SetMessageSink(MessageSink sink);

// Where questions go instead of a real box; the sink gives the answer. An empty sink restores
// the real box.
using QuestionSink = std::function<bool(QWidget* parent, const QString& text)>;
void SetQuestionSink(QuestionSink sink);

// The text as a box shows it: lines wider than width pixels broken (after a blank where one is
// near, else between characters) and at most maxLines lines, the last of them "…" when some
// were left out. Every box of ours shows its text through it, so no box outgrows the screen.
QString WrapMessageText(const QString& text, const QFontMetrics& metrics, int width, int maxLines);

// The width a message box needs so that a window manager can show the whole caption in its
// title bar: the caption in the title font, with room for the window icon and the title-bar
// buttons.
int CaptionWidth(const QWidget& box);

// Widens box to at least CaptionWidth; every box of ours goes through it before it is shown.
void FitCaption(QMessageBox& box);

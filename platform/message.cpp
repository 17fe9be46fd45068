#include "message.h"

#include "window_title.h"

#include <QMessageBox>

namespace {

MessageSink& Sink()
{
    static MessageSink sink;
    return sink;
}

} // namespace

void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon)
{
    if (Sink()) {
        Sink()(parent, text, icon);
        return;
    }
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    WindowTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

void SetMessageSink(MessageSink sink) { Sink() = std::move(sink); }

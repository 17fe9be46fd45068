#pragma once

#include "platform/message.h"
#include "tests/common/zbar_scan.h"

#include <QByteArray>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

// What the pages would have shown in message boxes.
struct ShownMessage {
    QString text;
    MessageIcon icon;
};

// Records every message and question while alive, answering questions with `answer`, and
// restores the real boxes afterwards.
class MessageRecorder {
public:
    MessageRecorder()
    {
        SetMessageSink([this](QWidget*, const QString& text, MessageIcon icon) {
            messages.append({text, icon});
        });
        SetQuestionSink([this](QWidget*, const QString& text) {
            questions.append(text);
            return answer;
        });
    }
    ~MessageRecorder()
    {
        SetMessageSink(nullptr);
        SetQuestionSink(nullptr);
    }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList texts() const
    {
        QStringList all;
        for (const ShownMessage& message : messages)
            all.append(message.text);
        return all;
    }

    QList<ShownMessage> messages;
    QStringList questions;
    bool answer = true;
};

// A page's control by its id.
template <class Control> Control* ControlById(QWidget* page, int id)
{
    return page->findChild<Control*>(QString::number(id));
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The raw data bytes of every QR code libzbar finds in an image file.
inline QList<QByteArray> ReadQrCodes(const QString& imagePath)
{
    QList<QByteArray> found;
    for (const std::string& data : ScanQrFileWithZbar(imagePath.toStdString()))
        found.append(QByteArray(data.data(), qsizetype(data.size())));
    return found;
}

// The labels of a page that stand inside a group box but start on or left of its frame, or whose
// text does not fit their width; each as "text: why".
inline QStringList LabelsOffTheirGroupBox(QWidget* page)
{
    QStringList wrong;
    const QList<QGroupBox*> boxes = page->findChildren<QGroupBox*>();
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (label->parentWidget() != page)
            continue;
        for (const QGroupBox* box : boxes) {
            const QRect frame = box->geometry();
            if (!frame.contains(label->geometry().center()))
                continue;
            // The text, leading blanks included, starts where the label starts.
            if (label->geometry().left() < frame.left() + 2)
                wrong << QStringLiteral("%1: starts at %2, the frame at %3")
                             .arg(label->text())
                             .arg(label->geometry().left())
                             .arg(frame.left());
            if (label->fontMetrics().horizontalAdvance(label->text()) > label->width())
                wrong << QStringLiteral("%1: cut at %2 pixels")
                             .arg(label->text())
                             .arg(label->width());
        }
    }
    return wrong;
}

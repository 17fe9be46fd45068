#pragma once

#include "platform/message.h"
#include "tests/common/zbar_scan.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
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

#pragma once

#include "capture/handoff/decode_service.h"
#include "capture/screen/screenshot_flow.h"
#include "tests/common/report_recorder.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

// Stands in for the decode page in the screenshot decode: a shown window to hide, a real decode
// service, and notes of what the flow asked of the page.
class FakeScreenshotPage : public ScreenshotPage {
public:
    FakeScreenshotPage() { window.show(); }
    void DisarmAutoDecode() override { ++disarmed; }
    QWidget* MainWindow() override { return &window; }
    void ShowPicture(const QImage& picture) override { shown << picture.size(); }
    DecodeService& Decoder() override { return decoder; }

    QWidget window;
    DecodeService decoder;
    ReportRecorder recorder{decoder};
    int disarmed = 0;
    QList<QSize> shown; // the sizes of the pictures shown
};

// What an earlier capture left in cs.bmp, for tests that must leave it alone.
inline const QByteArray EarlierCapture("earlier capture");

inline bool WriteEarlierCapture(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(EarlierCapture) == EarlierCapture.size();
}

inline bool HoldsEarlierCapture(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == EarlierCapture;
}

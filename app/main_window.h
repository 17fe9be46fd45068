#pragma once

#include <QStringList>
#include <QWidget>

class DecodeService;
class HistoryStore;
class QTabWidget;

// The main window: a fixed-size frame around the tab widget that holds the pages, the decode
// page first.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // history: what the history page shows; null when no history is kept. decoder: the decode
    // service whose reports the decode page shows (the page's own when null).
    explicit MainWindow(HistoryStore* history = nullptr, DecodeService* decoder = nullptr,
                        QWidget* parent = nullptr);

    QTabWidget* sheet() const { return sheet_; }
    QWidget* decodePage() const { return decodePage_; }

    // Shows the decode page and decodes the picture files there, as "打开图片" does; the window
    // comes to the front, out of its minimised state too.
    void OpenPictures(const QStringList& files);

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QTabWidget* sheet_;
    QWidget* decodePage_ = nullptr;
};

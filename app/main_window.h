#pragma once

#include <QStringList>
#include <QWidget>

class HistoryStore;
class QTabWidget;

// The main window: a fixed-size frame around the tab widget that holds the pages, the decode
// page first.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // history: what the history page shows; null when no history is kept.
    explicit MainWindow(HistoryStore* history = nullptr, QWidget* parent = nullptr);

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

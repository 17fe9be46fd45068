#pragma once

#include <QWidget>

class QTabWidget;

// The main window: a fixed-size frame around the tab widget that holds the five pages, the
// decode page first.
class CMainDlg : public QWidget {
    Q_OBJECT

public:
    explicit CMainDlg(QWidget* parent = nullptr);

    QTabWidget* sheet() const { return sheet_; }
    QWidget* decodePage() const { return decodePage_; }

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QTabWidget* sheet_;
    QWidget* decodePage_ = nullptr;
};

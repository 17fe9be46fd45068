#pragma once

#include <QWidget>

class CLinkStatic;
class Ipv4AddressEdit;
class QCheckBox;
class QLineEdit;

// The data-interface page: edits the address, port and repeat interval of the data interface
// and stores them when "启用接口" is clicked.
class CParamDlg : public QWidget {
    Q_OBJECT

public:
    // Control ids of the page's dialog template (also the controls' objectNames).
    static constexpr int IDC_ADDRESS = 1065;
    static constexpr int IDC_PORT = 1066;
    static constexpr int IDC_INTERVAL = 1067;
    static constexpr int IDC_MAIL_LINK = 1069;
    static constexpr int IDC_ENABLE = 1073;

    explicit CParamDlg(QWidget* parent = nullptr);

    static QString Caption();

    // Shows the current settings in the controls. Runs once, when the page is first shown.
    void Initialise();
    // Validates the fields in the order port, interval, address and saves them.
    void Store();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ipv4AddressEdit* address_;
    QLineEdit* port_;
    QLineEdit* interval_;
    QCheckBox* enable_;
    CLinkStatic* mailLink_;
    bool initialised_ = false;
};

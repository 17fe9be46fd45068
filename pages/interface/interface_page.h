#pragma once

#include <QWidget>

class CLinkStatic;
class Ipv4AddressEdit;
class QCheckBox;
class QLabel;
class QLineEdit;

// The data-interface page: edits the address, port and repeat interval of the data interface.
// Ticking "启用接口" validates and stores them and switches the interface on; unticking stores
// them and switches it off. The status line under the fields shows what the sender last did.
class InterfacePage : public QWidget {
    Q_OBJECT

public:
    // Control ids of the page's dialog template (also the controls' objectNames).
    static constexpr int IDC_ADDRESS = 1065;
    static constexpr int IDC_PORT = 1066;
    static constexpr int IDC_INTERVAL = 1067;
    static constexpr int IDC_MAIL_LINK = 1069;
    static constexpr int IDC_ENABLE = 1073;
    static constexpr int IDC_SEND_STATUS = 1074;

    explicit InterfacePage(QWidget* parent = nullptr);

    static QString Caption();

    // Shows the current settings in the controls. Runs once, when the page is first shown.
    void Initialise();
    // Validates the fields in the order port, interval, address and saves them. False when a
    // field was refused (its message shown, nothing stored).
    bool Store();

    // Shows the sender's state on the status line.
    void ShowSendStatus(const QString& text);

signals:
    // "启用接口" was switched (on only when the values were valid and stored), and the state
    // remembered.
    void interfaceSwitched(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void enableClicked(bool checked);

    Ipv4AddressEdit* address_;
    QLineEdit* port_;
    QLineEdit* interval_;
    QCheckBox* enable_;
    QLabel* sendStatus_;
    CLinkStatic* mailLink_;
    bool initialised_ = false;
};

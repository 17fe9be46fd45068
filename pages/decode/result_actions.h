#pragma once

#include "decode/decode_engine.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
struct WifiNetwork;

// Controls beside the result box for what was read: pick all records or one, copy it to the
// clipboard, and for a record that is a web address open it (after showing the whole address
// and asking), or for a Wi-Fi record see its network with the password hidden until asked.
// Their ids (objectNames) are in the decode page's block.
class ResultActions : public QWidget {
    Q_OBJECT

public:
    explicit ResultActions(QWidget* parent = nullptr);

    // The records now shown, and the output encoding their text is read with. With one record
    // that record is chosen, with several "全部" (all).
    void SetRecords(const DecodeResult* records, int count, int encoding);
    // Nothing shown: the controls are disabled.
    void Clear();

    // Asks before a web address is opened; true to open (tests replace the dialog).
    using OpenConfirmer = std::function<bool(QWidget* parent, const QString& address)>;
    void setOpenConfirmer(OpenConfirmer confirmer) { confirmOpen_ = std::move(confirmer); }

    // The text "复制" puts on the clipboard for the current choice.
    QString ChosenText() const;

signals:
    // The record chosen, from 0, or -1 for all of them; also when records are set.
    void recordChosen(int record);

private:
    void copyChosen();
    void actOnChosen();
    void updateAction();
    // The chosen record's index, or -1 for all.
    int chosenRecord() const;

    std::vector<DecodeResult> records_;
    int encoding_ = 0;
    QComboBox* choice_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* action_ = nullptr;
    OpenConfirmer confirmOpen_;
};

// Shows a web address in full and asks whether to open it.
class OpenAddressDialog : public QDialog {
    Q_OBJECT

public:
    OpenAddressDialog(const QString& address, QWidget* parent = nullptr);
};

// A Wi-Fi network: name, security, and the password hidden until "显示密码".
class WifiDialog : public QDialog {
    Q_OBJECT

public:
    WifiDialog(const WifiNetwork& network, QWidget* parent = nullptr);
    QLineEdit* passwordField() const { return password_; }

private:
    QLineEdit* password_ = nullptr;
};

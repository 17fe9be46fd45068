#pragma once

#include <QFrame>

#include <array>
#include <cstdint>

class QLineEdit;

// A four-field IPv4 address box. Each field takes up to three digits (0-255); a blank field
// counts as 0, and the address 0 means "no address".
class Ipv4AddressEdit : public QFrame {
    Q_OBJECT

public:
    explicit Ipv4AddressEdit(QWidget* parent = nullptr);

    // The address in host order, first field in the high byte.
    std::uint32_t address() const;
    void setAddress(std::uint32_t address);
    void clear();

    QLineEdit* field(int index) const { return fields_[index]; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutFields();

    std::array<QLineEdit*, 4> fields_{};
};

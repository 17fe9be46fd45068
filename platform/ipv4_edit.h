#pragma once

#include <QFrame>

#include <array>
#include <cstdint>

class QKeyEvent;
class QLineEdit;

// A four-field IPv4 address box. Each field takes up to three digits (0-255); a blank field
// counts as 0, and the address 0 means "no address". It is typed like a desktop address box: a
// full field moves on by itself and a "." typed right after that is absorbed; "." moves to the
// next field, Right at a field's end and Left at its start move across; pasting a whole dotted
// address fills all four fields.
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
    // Handles a key pressed in field index; true when it is used up here.
    bool fieldKeyPress(int index, const QKeyEvent& key);
    void moveTo(int index, int cursor);
    bool pasteAddress();

    std::array<QLineEdit*, 4> fields_{};
    // The field the box just moved to by itself after a full one; -1 otherwise.
    int movedOnTo_ = -1;
};

#pragma once

#include "pages/display/display_image.h"
#include "pages/generate/core/generated_symbols.h"
#include "qrencode/qr_symbol.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class PictureArea;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The single-generation page: one text becomes one QR code symbol, written to the working file
// AppDir/qr.jpg, shown stretched in the picture area and saved on request as a JPEG file.
class GeneratePage : public QWidget {
    Q_OBJECT

public:
    // Control ids of the page's dialog template (also the controls' objectNames).
    static constexpr int IDC_VERSION_LIST = 1019;
    static constexpr int IDC_LEVEL_LIST = 1025;
    static constexpr int IDC_MODULE_SIZE_LIST = 1021;
    static constexpr int IDC_CHINESE_LIST = 1018;
    static constexpr int IDC_COUNTER = 1040;
    static constexpr int IDC_TEXT = 1020;
    static constexpr int IDC_PICTURE = 1027;
    static constexpr int IDC_GENERATE = 1022;
    static constexpr int IDC_SAVE = 1023;
    static constexpr int IDC_STATUS = 1059;

    // The text box never holds more GBK bytes than this, whatever the version allows.
    static constexpr int kTextBoxMaxBytes = 200;

    // Asks for the file to save to; returns the chosen path, or an empty string on cancel. A
    // path ending in ".png" or ".svg" is saved as that type; any other gets ".jpg" appended.
    using SaveNameChooser = std::function<QString(QWidget* parent)>;
    // Asks whether an existing file may be replaced.
    using ReplaceConfirmer = std::function<bool(QWidget* parent, const QString& path)>;

    explicit GeneratePage(QWidget* parent = nullptr);

    // Replace the dialogs of Save, e.g. in tests.
    void setSaveNameChooser(SaveNameChooser chooser) { chooseSaveName_ = std::move(chooser); }
    void setReplaceConfirmer(ReplaceConfirmer confirmer) { confirmReplace_ = std::move(confirmer); }

    // The byte limit of the chosen version and level.
    int characterLimit() const { return characterLimit_; }
    // Whether a generated picture is on show and may be saved.
    bool pictureReady() const;

    void generate();
    void save();

    // Puts text into the text box as a paste would (the box's byte cap applies), for the text
    // to be generated again.
    void setText(const QString& text);

signals:
    // A symbol was generated and written to the working file.
    void symbolGenerated(const GeneratedSymbol& symbol);

private:
    void recomputeLimit();
    void updateCounter();
    void clearPicture();
    void setStatus(const QString& text);

    QComboBox* versionList_ = nullptr;
    QComboBox* levelList_ = nullptr;
    QComboBox* moduleSizeList_ = nullptr;
    QComboBox* chineseList_ = nullptr;
    QLabel* counter_ = nullptr;
    QPlainTextEdit* textBox_ = nullptr;
    PictureArea* pictureArea_ = nullptr;
    QPushButton* generateButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QLabel* statusLine_ = nullptr;

    CDisplayImage picture_;
    // The JPEG of the picture on show, what Save writes as JPEG; the symbol on show and its
    // pixels per module, for saving it as PNG or SVG.
    QByteArray jpeg_;
    std::unique_ptr<QrSymbol> shownSymbol_;
    int shownModuleSize_ = 0;
    int characterLimit_ = 300;
    SaveNameChooser chooseSaveName_;
    ReplaceConfirmer confirmReplace_;
};

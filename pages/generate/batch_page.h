#pragma once

#include "pages/generate/core/generated_symbols.h"

#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct SymbolLists;

// The batch-generation page: up to 100 lines, each line one QR code symbol written as
// "folder/prefixN.jpg", N the line's number.
class BatchPage : public QWidget {
    Q_OBJECT

public:
    // Control ids of the page's dialog template (also the controls' objectNames).
    static constexpr int IDC_VERSION_LIST = 1048;
    static constexpr int IDC_LEVEL_LIST = 1049;
    static constexpr int IDC_MODULE_SIZE_LIST = 1051;
    static constexpr int IDC_CHINESE_LIST = 1050;
    static constexpr int IDC_PREFIX = 1055;
    static constexpr int IDC_FOLDER = 1052;
    static constexpr int IDC_BROWSE = 1057;
    static constexpr int IDC_COUNTER = 1047;
    static constexpr int IDC_TEXT = 1046;
    static constexpr int IDC_RUN = 1045;
    static constexpr int IDC_STATUS = 1068;

    // Asks for the output folder, starting at the current one; empty on cancel.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& current)>;

    explicit BatchPage(QWidget* parent = nullptr);

    // Replace the folder browser, e.g. in tests.
    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }

    // The byte limit per line of the chosen version and level.
    int lineLimit() const { return lineLimit_; }

    void chooseFolder();
    // Validates the page and, when everything passes, runs the batch.
    void generateBatch();

signals:
    // A line's symbol was written to its file.
    void symbolGenerated(const GeneratedSymbol& symbol);

private:
    SymbolLists lists() const;
    void recomputeLimit();
    void updateCounter();
    bool validate();
    void run();

    QComboBox* versionList_ = nullptr;
    QComboBox* levelList_ = nullptr;
    QComboBox* moduleSizeList_ = nullptr;
    QComboBox* chineseList_ = nullptr;
    QLineEdit* prefixEdit_ = nullptr;
    QLineEdit* folderEdit_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QLabel* counter_ = nullptr;
    QPlainTextEdit* textBox_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QLabel* statusLine_ = nullptr;

    int lineLimit_ = 300;
    FolderChooser chooseFolder_;
};

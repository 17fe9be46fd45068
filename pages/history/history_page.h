#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class HistoryModel;
class HistoryStore;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

// The history page (tab "历史记录"): what was read and made, newest first, with a search over
// the text under every interpretation, and copy, open, generate again, delete, clear and
// export; "记录历史" switches recording off and on and is remembered.
class HistoryPage : public QWidget {
    Q_OBJECT

public:
    // Control ids (objectNames).
    static constexpr int IDC_SEARCH = 1101;
    static constexpr int IDC_RECORD = 1102;
    static constexpr int IDC_TABLE = 1103;
    static constexpr int IDC_COPY = 1104;
    static constexpr int IDC_OPEN = 1105;
    static constexpr int IDC_REGENERATE = 1106;
    static constexpr int IDC_DELETE = 1107;
    static constexpr int IDC_CLEAR = 1108;
    static constexpr int IDC_EXPORT = 1109;
    static constexpr int IDC_STATUS = 1110;

    // store may be null: the page then shows that no history is kept.
    explicit HistoryPage(HistoryStore* store, QWidget* parent = nullptr);

    static QString Caption();

    // The decode page's output encoding (its index), in which texts are shown and copied.
    void setEncoding(int encoding);

    // Replace the dialogs, e.g. in tests.
    using OpenConfirmer = std::function<bool(QWidget* parent, const QString& address)>;
    using SaveNameChooser = std::function<QString(QWidget* parent)>;
    void setOpenConfirmer(OpenConfirmer confirmer) { confirmOpen_ = std::move(confirmer); }
    void setSaveNameChooser(SaveNameChooser chooser) { chooseSaveName_ = std::move(chooser); }

    HistoryModel* model() const { return model_; }
    QTableView* table() const { return table_; }

    // The buttons' handlers.
    void copySelected();
    void openSelected();
    void regenerateSelected();
    void deleteSelected();
    void clearAll();
    // Asks for a file and starts the export, which ends in exportFinished.
    void exportCsv();

    // Reads the store's changes now instead of at the next quiet moment (tests).
    void refreshNow();

signals:
    // "重新生成": the text to put on the single-generation page.
    void regenerateRequested(const QString& text);

private:
    void exportFinished(const QString& file, const QString& error, qint64 rows);
    QList<int> selectedRows() const;
    void updateButtons();
    void updateStatus();
    void recordingSwitched(bool on);

    HistoryStore* store_;
    HistoryModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QCheckBox* record_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* regenerate_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* export_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* searchDelay_ = nullptr;
    QTimer* refreshDelay_ = nullptr;
    QString exported_; // what the last export said, shown until the next change
    OpenConfirmer confirmOpen_;
    SaveNameChooser chooseSaveName_;
};

// Whether history is recorded ("记录历史"), kept in AppFile(kOptionsFile); on when never stored.
// SaveRecordHistory returns 0 or the errno value that kept it from being stored.
bool LoadRecordHistory();
[[nodiscard]] int SaveRecordHistory(bool on);

/*
 * Builds the history tab and ties its controls to the store and the table model. Deleting,
 * clearing and exporting are handed to the store, which does them on other threads; the page does
 * not edit the table itself but waits for the store's changed signal, and a short timer then leads
 * to refreshNow. Searches reach the model through a second timer. updateButtons and updateStatus
 * work out the button states and the status line from scratch, using the selection, the model, the
 * store and exported_. Without a store the constructor stops early and model_ stays null.
 */
#include "pages/history/history_page.h"

#include "pages/decode/record_payload.h"
#include "pages/decode/result_actions.h"
#include "pages/history/history_model.h"
#include "pages/history/history_store.h"
#include "platform/app_dir.h"
#include "platform/desktop.h"
#include "platform/dialog_units.h"
#include "platform/file_error.h"
#include "platform/message.h"
#include "platform/options_file.h"
#include "platform/page_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {

const QString kRecordKey = QStringLiteral("history/record");

// Typing in the search box searches once the typing pauses this long.
constexpr int kSearchDelayMs = 150;
// Changes arriving from the recorder are shown at most this often, so a timed camera decode
// does not keep the window busy.
constexpr int kRefreshDelayMs = 300;

bool ConfirmWithDialog(QWidget* parent, const QString& address)
{
    OpenAddressDialog dialog(address, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString ChooseCsvFile(QWidget* parent)
{
    QString name =
        QFileDialog::getSaveFileName(parent, QStringLiteral("导出历史记录"),
                                     QDir::home().filePath(QStringLiteral("二维码历史记录.csv")),
                                     QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
    // An empty name means the dialog was cancelled and is passed on as it is. "list" becomes
    // "list.csv", while "list.txt" keeps its own suffix.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".csv");
    return name;
}

} // namespace

bool LoadRecordHistory()
{
    return LoadOption(kRecordKey, true).toBool();
}

int SaveRecordHistory(bool on)
{
    return SaveOption(kRecordKey, on);
}

QString HistoryPage::Caption()
{
    return QStringLiteral("历史记录");
}

HistoryPage::HistoryPage(HistoryStore* store, QWidget* parent)
    : QWidget(parent), store_(store), confirmOpen_(ConfirmWithDialog),
      chooseSaveName_(ChooseCsvFile)
{
    const DialogUnits units;
    setFixedSize(units.size(379, 277));

    AddLabel(this, units, QStringLiteral("搜索："), 6, 9, 26, 8);
    search_ = AddLineEdit(this, units, IDC_SEARCH, QString(), 32, 6, 262, 14);
    search_->setPlaceholderText(QStringLiteral("按内容查找，不区分大小写"));
    search_->setClearButtonEnabled(true);
    record_ = new QCheckBox(QStringLiteral("记录历史"), this);
    SetControlId(record_, IDC_RECORD);
    units.place(record_, 304, 8, 70, 10);
    record_->setToolTip(QStringLiteral("记录解码和生成的二维码内容"));

    table_ = AddControl<QTableView>(this, units, IDC_TABLE, 6, 24, 367, 212);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setHighlightSections(false);

    const int buttonTop = 241;
    copy_ = AddButton(this, units, IDC_COPY, QStringLiteral("复制"), 6, buttonTop, 50, 15);
    open_ = AddButton(this, units, IDC_OPEN, QStringLiteral("打开网址…"), 60, buttonTop, 60, 15);
    regenerate_ =
        AddButton(this, units, IDC_REGENERATE, QStringLiteral("重新生成"), 124, buttonTop, 56, 15);
    delete_ = AddButton(this, units, IDC_DELETE, QStringLiteral("删除"), 184, buttonTop, 50, 15);
    clear_ = AddButton(this, units, IDC_CLEAR, QStringLiteral("清空…"), 238, buttonTop, 50, 15);
    export_ = AddButton(this, units, IDC_EXPORT, QStringLiteral("导出…"), 323, buttonTop, 50, 15);
    status_ = AddLabel(this, units, QString(), 6, 261, 367, 12, IDC_STATUS);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    connect(copy_, &QPushButton::clicked, this, &HistoryPage::copySelected);
    connect(open_, &QPushButton::clicked, this, &HistoryPage::openSelected);
    connect(regenerate_, &QPushButton::clicked, this, &HistoryPage::regenerateSelected);
    connect(delete_, &QPushButton::clicked, this, &HistoryPage::deleteSelected);
    connect(clear_, &QPushButton::clicked, this, &HistoryPage::clearAll);
    connect(export_, &QPushButton::clicked, this, &HistoryPage::exportCsv);

    if (store_ == nullptr) {
        // The buttons are already connected, so disabling them keeps clicks from reaching handlers
        // that need a store. The status label is enabled again because it tells the reason.
        for (QWidget* control : findChildren<QWidget*>())
            control->setEnabled(false);
        status_->setEnabled(true);
        status_->setText(QStringLiteral("没有历史记录文件"));
        return;
    }

    record_->setChecked(LoadRecordHistory());
    store_->setRecording(record_->isChecked());
    // clicked comes from the user's action, unlike toggled, which setChecked emits too, so setting
    // the box in code does not store the option again.
    connect(record_, &QCheckBox::clicked, this, &HistoryPage::recordingSwitched);

    model_ = new HistoryModel(*store_, this);
    table_->setModel(model_);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(HistoryModel::TextColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(HistoryModel::TimeColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(HistoryModel::SourceColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(HistoryModel::CountColumn, QHeaderView::Fixed);
    const QFontMetrics metrics = table_->fontMetrics();
    header->resizeSection(HistoryModel::TimeColumn,
                          metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16);
    // Measured on the widest text SourceLabel returns. The section is fixed, so a longer label
    // would need a new sample here.
    header->resizeSection(HistoryModel::SourceColumn,
                          metrics.horizontalAdvance(QStringLiteral("批量生成")) + 16);
    header->resizeSection(HistoryModel::CountColumn,
                          metrics.horizontalAdvance(QStringLiteral("次数")) + 20);

    searchDelay_ = new QTimer(this);
    searchDelay_->setSingleShot(true);
    searchDelay_->setInterval(kSearchDelayMs);
    // Each keystroke starts the timer afresh: keys at 0, 100 and 200 ms give one search at 350 ms.
    connect(search_, &QLineEdit::textChanged, searchDelay_, qOverload<>(&QTimer::start));
    connect(searchDelay_, &QTimer::timeout, this, [this] {
        model_->setNeedle(search_->text());
        updateStatus();
    });

    refreshDelay_ = new QTimer(this);
    refreshDelay_->setSingleShot(true);
    refreshDelay_->setInterval(kRefreshDelayMs);
    // Unlike the search timer, a running one is left alone. With changes every 100 ms a restarted
    // timer would never fire; here the first change starts it, and the refresh 300 ms later takes
    // in what came meanwhile.
    connect(store_, &HistoryStore::changed, this, [this] {
        if (!refreshDelay_->isActive())
            refreshDelay_->start();
    });
    connect(refreshDelay_, &QTimer::timeout, this, &HistoryPage::refreshNow);
    // updateStatus asks the store for its current state instead of using what the signal carries,
    // so a signal delivered late cannot bring back an old message.
    connect(store_, &HistoryStore::recordingPaused, this, &HistoryPage::updateStatus);
    connect(store_, &HistoryStore::recordingResumed, this, &HistoryPage::updateStatus);
    connect(store_, &HistoryStore::exportFinished, this, &HistoryPage::exportFinished);
    connect(store_, &HistoryStore::waitingChanged, this, &HistoryPage::updateStatus);
    connect(store_, &HistoryStore::damagedFileMovedAside, this, [this](const QString& aside) {
        ShowMessage(this,
                    QStringLiteral("历史记录文件已损坏，已原样移到\n%1\n并新建了历史记录。")
                        .arg(QDir::toNativeSeparators(aside)),
                    MessageIcon::Warning);
    });

    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HistoryPage::updateButtons);
    // A reset drops the selection without emitting selectionChanged, so the buttons need this
    // separate signal.
    connect(model_, &QAbstractItemModel::modelReset, this, &HistoryPage::updateButtons);
    connect(table_, &QTableView::doubleClicked, this, &HistoryPage::copySelected);
    updateButtons();
    updateStatus();
}

void HistoryPage::setEncoding(int encoding)
{
    if (model_ != nullptr)
        model_->setEncoding(encoding);
}

void HistoryPage::refreshNow()
{
    if (model_ == nullptr)
        return;
    if (refreshDelay_->isActive())
        refreshDelay_->stop();
    model_->refresh();
    exported_.clear();
    // Both calls come after the refresh because they read the new row count. Rows can be inserted
    // without a reset or a changed selection, and then no other signal would update the buttons.
    updateStatus();
    updateButtons();
}

QList<int> HistoryPage::selectedRows() const
{
    QList<int> rows;
    if (model_ == nullptr)
        return rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order; sorted, the rows are copied as they stand in the
    // table, newest first.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void HistoryPage::updateButtons()
{
    const QList<int> rows = selectedRows();
    const bool one = rows.size() == 1;
    copy_->setEnabled(!rows.isEmpty());
    delete_->setEnabled(!rows.isEmpty());
    regenerate_->setEnabled(one);
    // one is false while model_ is null, since selectedRows is then empty, so the text is read
    // only when there is a model and a single row.
    open_->setEnabled(one && WebAddressOf(model_->text(rows.front())).has_value());
    clear_->setEnabled(model_ != nullptr && model_->rowCount() > 0);
    export_->setEnabled(model_ != nullptr && model_->rowCount() > 0 && !store_->exporting());
}

void HistoryPage::updateStatus()
{
    // The order of the checks is the priority: a pause hides a wait, a wait hides the export
    // message, and that hides the count. This needs both a store and a model.
    if (store_->paused()) {
        status_->setStyleSheet(QStringLiteral("color: #b00000;"));
        status_->setText(store_->pauseMessage());
        return;
    }
    if (const QString waiting = store_->waitMessage(); !waiting.isEmpty()) {
        status_->setStyleSheet(QStringLiteral("color: #b00000;"));
        status_->setText(waiting);
        return;
    }
    status_->setStyleSheet(QString());
    if (!exported_.isEmpty()) {
        status_->setText(exported_);
        return;
    }
    // A search is counted from the rows read, so that it reads the entries once, and only up
    // to the first page when it matches many.
    QString text;
    if (model_->needle().isEmpty()) {
        const std::int64_t count = store_->Count({});
        // Count returns -1 when the database cannot be read; the number is then left out.
        if (count >= 0)
            text = QStringLiteral("共 %1 条记录").arg(count);
    } else if (model_->allRead()) {
        text = QStringLiteral("找到 %1 条记录").arg(model_->rowCount());
    } else {
        // The row count is only a lower bound here: with 450 matches and one page read it is 200.
        text = QStringLiteral("找到 %1 条以上记录").arg(model_->rowCount());
    }
    if (!record_->isChecked())
        text += QStringLiteral("（未在记录）");
    status_->setText(text);
}

void HistoryPage::recordingSwitched(bool on)
{
    // Done before the option is saved, so a failed save still leaves this run as the user set it.
    // Turning recording back on also queues a retry in the store, which ends a pause if the file
    // can be used again.
    store_->setRecording(on);
    if (const int error = SaveRecordHistory(on)) {
        ShowMessage(this,
                    WorkingFileNotWritten(QStringLiteral("qrtool.ini"), error) +
                        (on ? QStringLiteral("\n\n本次运行记录历史；下次启动时仍按原设置。")
                            : QStringLiteral("\n\n本次运行不再记录；下次启动时仍按原设置。")),
                    MessageIcon::Warning);
    }
    updateStatus();
}

void HistoryPage::copySelected()
{
    // These are the entries with their own line breaks, not the one-line form of the cells. An
    // empty selection leaves the clipboard as it was.
    QStringList texts;
    for (const int row : selectedRows())
        texts.append(model_->text(row));
    if (!texts.isEmpty())
        QGuiApplication::clipboard()->setText(texts.join(QLatin1Char('\n')));
}

void HistoryPage::openSelected()
{
    const QList<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    const QString text = model_->text(rows.front());
    // Opened only after the user has seen the whole address and agreed, as on the decode page.
    if (const auto address = WebAddressOf(text); address && confirmOpen_(window(), text.trimmed()))
        OpenWithDesktop(address->toString(QUrl::FullyEncoded));
}

void HistoryPage::regenerateSelected()
{
    const QList<int> rows = selectedRows();
    if (rows.size() == 1)
        emit regenerateRequested(model_->text(rows.front()));
}

void HistoryPage::deleteSelected()
{
    // The store gets ids rather than row numbers: by the time its writer reaches them, a refresh
    // may have shifted the rows.
    QVector<std::int64_t> ids;
    for (const int row : selectedRows())
        ids.append(model_->entry(row).id);
    if (ids.isEmpty())
        return;
    // Done by the store's writer: the window never waits for the database, which another
    // program may hold; the table follows once the store says it changed.
    store_->Remove(ids);
    // The rows stay visible until the refresh. With nothing selected the delete button is
    // disabled, so a second click cannot queue the same ids again.
    table_->clearSelection();
}

void HistoryPage::clearAll()
{
    // This deletes the whole table of entries, including those a search currently hides.
    if (!AskYesNo(this, QStringLiteral("确定要清空全部历史记录吗？此操作无法撤销。")))
        return;
    store_->Clear();
}

void HistoryPage::exportCsv()
{
    // StartExport ignores a call while an export runs, so this is checked before the user is asked
    // for a name.
    if (store_->exporting())
        return;
    const QString file = chooseSaveName_(this);
    if (file.isEmpty())
        return;
    // A long history is written off the window thread; the page says so meanwhile.
    export_->setEnabled(false);
    exported_ = QStringLiteral("正在导出到 %1…").arg(QDir::toNativeSeparators(file));
    updateStatus();
    // The export covers what the model's search matches, including rows not yet read into the
    // table. Text typed but still waiting for the search timer is not part of it.
    store_->StartExport(file, model_->needle(), model_->encoding());
}

void HistoryPage::exportFinished(const QString& file, const QString& error, qint64 rows)
{
    exported_.clear();
    // The store clears its exporting flag before it queues this call, so the export button can be
    // enabled again here.
    updateButtons();
    if (!error.isEmpty()) {
        updateStatus();
        ShowMessage(
            this,
            QStringLiteral("历史记录导出失败：%1\n%2").arg(QDir::toNativeSeparators(file), error),
            MessageIcon::Error);
        return;
    }
    exported_ =
        QStringLiteral("已导出 %1 条记录到 %2").arg(rows).arg(QDir::toNativeSeparators(file));
    updateStatus();
}

// The history page and its model over a real SQLite file: lazy reading, live updates that keep
// the selection, search, the buttons and the remembered "记录历史".

#include "pages/history/history_model.h"
#include "pages/history/history_page.h"
#include "pages/history/history_store.h"

#include "platform/app_dir.h"
#include "platform/desktop.h"
#include "platform/gbk.h"
#include "platform/message.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A fixed base time in milliseconds, so that whether two records fall within the repeat window
// depends on the offsets a test adds and not on the clock.
constexpr std::int64_t kT0 = 1'760'000'000'000;

// Leaves the fields it does not name at their defaults; no test of the page looks at them.
HistoryEntry Entry(HistorySource source, const QByteArray& bytes, std::int64_t timeMs)
{
    HistoryEntry entry;
    entry.source = source;
    entry.bytes = bytes;
    entry.timeMs = timeMs;
    return entry;
}

} // namespace

class HistoryPageTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each of the test functions below, so each
    // starts with a new store and a new page.
    void init();
    void cleanup();

    void modelReadsAPageAtATime();
    void refreshAddsNewRowsOnTopAndKeepsTheSelection();
    void showsChineseTextsInTheDecodePagesEncoding();
    void searchFiltersAfterTypingPauses();
    void buttonsActOnTheChosenRows();
    void openAsksFirstAndOpensOnlyWebAddresses();
    void clearAsksFirst();
    void exportWritesTheChosenFile();
    void recordSwitchIsRememberedAndStopsRecording();
    void deleteWaitsForAnotherProgramHoldingTheFileAndSaysSo();
    void aDamagedHistoryMovedAsideIsToldOnceWithItsName();

private:
    // The page's widgets carry their IDC_ number as object name. The result is null when no child
    // of type T has that name, and the tests use it unchecked.
    template <typename T> T* control(int id) { return page_->findChild<T*>(QString::number(id)); }
    // Replaces the selection with one whole row. The Rows flag matters because selectedRows()
    // reports a row only when all its columns are selected.
    void selectRow(int row)
    {
        page_->table()->selectionModel()->select(page_->model()->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
    }

    // One folder serves all the test functions, as Qt Test runs them on a single object. Files
    // left here are seen by the next test unless init() or the test itself removes them.
    QTemporaryDir dir_;
    HistoryStore* store_ = nullptr;
    HistoryPage* page_ = nullptr;
    QStringList messages_;
    QStringList questions_;
    // What the question sink replies. init() does not reset it, so a test that sets it to false
    // has to set it back, as clearAsksFirst() does.
    bool answer_ = true;
    QStringList opened_;
};

void HistoryPageTest::init()
{
    QVERIFY(dir_.isValid());
    // Has to come before the page is made, so that the page finds its settings in the temporary
    // folder.
    SetAppDir(dir_.path());
    // Without this, the recording switch turned off by one test would still be off in the next.
    QFile::remove(dir_.filePath("qrtool.ini"));
    QFile::remove(dir_.filePath("history.sqlite3"));
    // SQLite's write-ahead log and shared-memory file belong to the database beside them, so they
    // go together with it and a new database does not start next to old journals.
    QFile::remove(dir_.filePath("history.sqlite3-wal"));
    QFile::remove(dir_.filePath("history.sqlite3-shm"));
    messages_.clear();
    questions_.clear();
    opened_.clear();
    // The three sinks collect what would otherwise be shown to the user or opened on the desktop,
    // so the tests can run unattended and compare the texts.
    SetMessageSink([this](QWidget*, const QString& text, MessageIcon) { messages_.append(text); });
    SetQuestionSink([this](QWidget*, const QString& text) {
        questions_.append(text);
        return answer_;
    });
    SetDesktopOpenSink([this](const QString& target) { opened_.append(target); });
    store_ = new HistoryStore(dir_.filePath("history.sqlite3"));
    // The tests rely on Flush() returning only after the work queued before it is done; here that
    // is the opening of the database.
    store_->Flush();
    page_ = new HistoryPage(store_);
    page_->show();
}

void HistoryPageTest::cleanup()
{
    // The page was built on the store and goes first, so it never outlives what it points to.
    delete page_;
    delete store_;
    // The sinks captured this object, so they are taken out again once the page is gone.
    SetMessageSink({});
    SetQuestionSink({});
    SetDesktopOpenSink({});
}

void HistoryPageTest::modelReadsAPageAtATime()
{
    // Two full pages and a short third one, so the test passes through both a full fetch and the
    // last partial one.
    const int total = HistoryModel::kPageRows * 2 + 17;
    for (int i = 0; i < total; ++i)
        store_->Record(Entry(HistorySource::Generated, QByteArray::number(i), kT0 + i));
    store_->Flush();
    HistoryModel model(*store_);
    // The constructor has already read the first page, without a call to fetchMore().
    QCOMPARE(model.rowCount(), HistoryModel::kPageRows);
    QVERIFY(model.canFetchMore({}));
    // Row 0 is the entry recorded last, so it holds the highest number.
    QCOMPARE(model.text(0), QString::number(total - 1));
    model.fetchMore({});
    // The first fetch adds another kPageRows rows and this one the remaining 17, after which
    // canFetchMore() turns false.
    model.fetchMore({});
    QCOMPARE(model.rowCount(), total);
    QVERIFY(!model.canFetchMore({}));
    QCOMPARE(model.text(total - 1), QStringLiteral("0"));
}

void HistoryPageTest::refreshAddsNewRowsOnTopAndKeepsTheSelection()
{
    // Both have the same time, so the order comes from recording: "old two" ends up in row 0 and
    // "old one" in row 1.
    for (const char* text : {"old one", "old two"})
        store_->Record(Entry(HistorySource::Camera, text, kT0));
    store_->Flush();
    page_->refreshNow();
    HistoryModel* model = page_->model();
    QCOMPARE(model->rowCount(), 2);
    selectRow(1); // "old one"

    // A new code, and "old two" seen again within the window.
    store_->Record(Entry(HistorySource::Camera, "new", kT0 + 1000));
    // Only 2 s after the first sighting, so it raises the count of the existing row and adds none.
    // That row keeps its place below "new".
    store_->Record(Entry(HistorySource::Camera, "old two", kT0 + 2000));
    store_->Flush();
    // Set up just before the refresh. A model reset would clear the view's selection, so the new
    // rows have to arrive as insertions.
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    page_->refreshNow();
    QCOMPARE(reset.count(), 0);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->text(0), QStringLiteral("new"));
    QCOMPARE(model->entry(1).count, 2);
    const QModelIndexList selected = page_->table()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    // The selection followed its entry from row 1 to row 2 when "new" was inserted above.
    QCOMPARE(model->text(selected[0].row()), QStringLiteral("old one"));

    // The store tells the page by itself, a moment later.
    store_->Record(Entry(HistorySource::Screen, "newest", kT0 + 3000));
    // There is no Flush() or refreshNow() here: QTRY_COMPARE runs the event loop until the store's
    // own notice has reached the page.
    QTRY_COMPARE(model->rowCount(), 4);
}

void HistoryPageTest::showsChineseTextsInTheDecodePagesEncoding()
{
    store_->Record(Entry(HistorySource::Picture, ToGbk("国标文字"), kT0));
    store_->Record(Entry(HistorySource::Camera, QString("统一码文字\n第二行").toUtf8(), kT0 + 1));
    store_->Flush();
    page_->refreshNow();
    HistoryModel* model = page_->model();
    // Asks data() as the table does, so the text is checked in the form the user sees.
    const auto shown = [model](int row) {
        return model->data(model->index(row, HistoryModel::TextColumn)).toString();
    };
    page_->setEncoding(1); // UTF-8
    // The line break becomes a visible mark, which keeps the entry on one line of the table.
    QCOMPARE(shown(0), QStringLiteral("统一码文字 ↵ 第二行"));
    QCOMPARE(model->data(model->index(0, HistoryModel::SourceColumn)).toString(),
             QStringLiteral("摄像头"));
    QCOMPARE(model->data(model->index(1, HistoryModel::SourceColumn)).toString(),
             QStringLiteral("图片"));
    page_->setEncoding(0); // GBK
    QCOMPARE(shown(1), QStringLiteral("国标文字"));
    QCOMPARE(model->data(model->index(1, HistoryModel::TextColumn), Qt::ToolTipRole).toString(),
             QStringLiteral("国标文字"));
    QCOMPARE(model->headerData(HistoryModel::TextColumn, Qt::Horizontal).toString(),
             QStringLiteral("内容"));
    QCOMPARE(control<QLabel>(HistoryPage::IDC_STATUS)->text(), QStringLiteral("共 2 条记录"));

    // What the generation pages made is GBK text, and reads as typed under every choice.
    store_->Record(Entry(HistorySource::Generated, ToGbk("生成的文字"), kT0 + 2));
    store_->Flush();
    page_->refreshNow();
    // Changing the encoding affects how decoded entries read, while a generated entry has to keep
    // its text whichever choice is set.
    for (const int encoding : {0, 1, 2}) {
        page_->setEncoding(encoding);
        QCOMPARE(shown(0), QStringLiteral("生成的文字"));
    }
}

void HistoryPageTest::searchFiltersAfterTypingPauses()
{
    store_->Record(Entry(HistorySource::Picture, "https://Example.org/a", kT0));
    store_->Record(Entry(HistorySource::Picture, QString("仓库 B-12").toUtf8(), kT0 + 1));
    store_->Flush();
    page_->refreshNow();
    auto* search = control<QLineEdit>(HistoryPage::IDC_SEARCH);
    // Upper case on purpose: the entry has "Example", so the match also shows that case is
    // ignored.
    QTest::keyClicks(search, "EXAMPLE");
    QCOMPARE(page_->model()->rowCount(), 2); // not yet: the typing has not paused
    QTRY_COMPARE(page_->model()->rowCount(), 1);
    QCOMPARE(page_->model()->text(0), QStringLiteral("https://Example.org/a"));
    QCOMPARE(control<QLabel>(HistoryPage::IDC_STATUS)->text(), QStringLiteral("找到 1 条记录"));
    search->setText(QStringLiteral("仓库"));
    // Waits for the needle and not for the row count, because the count is 1 both before and after
    // this search and would pass at once on the old result.
    QTRY_COMPARE(page_->model()->needle(), QStringLiteral("仓库"));
    QCOMPARE(page_->model()->rowCount(), 1);
    QCOMPARE(page_->model()->entry(0).bytes, QString("仓库 B-12").toUtf8());
}

void HistoryPageTest::buttonsActOnTheChosenRows()
{
    // Recorded in this order, they appear as gamma in row 0, beta in row 1 and alpha in row 2.
    for (const char* text : {"alpha", "beta", "gamma"})
        store_->Record(Entry(HistorySource::Generated, text, kT0));
    store_->Flush();
    page_->refreshNow();
    auto* copy = control<QPushButton>(HistoryPage::IDC_COPY);
    auto* regenerate = control<QPushButton>(HistoryPage::IDC_REGENERATE);
    auto* remove = control<QPushButton>(HistoryPage::IDC_DELETE);
    QVERIFY(!copy->isEnabled() && !regenerate->isEnabled() && !remove->isEnabled());

    selectRow(0); // gamma
    // Select without Clear adds row 2 to the selection, so that rows 0 and 2 are chosen and row 1
    // is not.
    page_->table()->selectionModel()->select(
        page_->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(copy->isEnabled() && remove->isEnabled());
    QVERIFY2(!regenerate->isEnabled(), "one text at a time");
    copy->click();
    // The texts are joined with line breaks in the order of the table, from the top down.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("gamma\nalpha"));

    selectRow(1);
    QSignalSpy regenerated(page_, &HistoryPage::regenerateRequested);
    regenerate->click();
    QCOMPARE(regenerated.count(), 1);
    QCOMPARE(regenerated[0][0].toString(), QStringLiteral("beta"));

    // Row 1, "beta", is still selected from the step before, so this removes it and "alpha" moves
    // up from row 2 to row 1.
    remove->click();
    QTRY_COMPARE(page_->model()->rowCount(), 2); // once the store says it changed
    QCOMPARE(store_->Count({}), 2);
    QCOMPARE(page_->model()->text(1), QStringLiteral("alpha"));
}

void HistoryPageTest::openAsksFirstAndOpensOnlyWebAddresses()
{
    store_->Record(Entry(HistorySource::Camera, "plain text", kT0));
    store_->Record(Entry(HistorySource::Camera, "https://example.org/路径", kT0 + 1));
    store_->Flush();
    page_->refreshNow();
    page_->setEncoding(1); // the address's bytes are UTF-8
    QStringList asked;
    bool agree = false;
    // Takes the place of the confirmation dialog. It notes the address it is given and replies
    // with the current value of agree.
    page_->setOpenConfirmer([&](QWidget*, const QString& address) {
        asked.append(address);
        return agree;
    });
    auto* open = control<QPushButton>(HistoryPage::IDC_OPEN);
    selectRow(1);
    // Row 1 is the plain text, recorded first; the button stays off for it.
    QVERIFY(!open->isEnabled());
    selectRow(0);
    QVERIFY(open->isEnabled());
    open->click();
    // The user is asked about the address in readable form, with its Chinese path.
    QCOMPARE(asked, QStringList{"https://example.org/路径"});
    QVERIFY(opened_.isEmpty());
    agree = true;
    open->click();
    QCOMPARE(opened_.size(), 1);
    // Only the beginning is compared, as the Chinese path may be percent-encoded by the time the
    // address is opened.
    QVERIFY(opened_[0].startsWith("https://example.org/"));
}

void HistoryPageTest::clearAsksFirst()
{
    store_->Record(Entry(HistorySource::Camera, "keep me", kT0));
    store_->Flush();
    page_->refreshNow();
    // A refusal must leave the entry in the store; only the second call, with the answer yes,
    // empties it.
    answer_ = false;
    page_->clearAll();
    QCOMPARE(questions_.size(), 1);
    QCOMPARE(store_->Count({}), 1);
    answer_ = true;
    page_->clearAll();
    store_->Flush();
    QCOMPARE(store_->Count({}), 0);
    QTRY_COMPARE(page_->model()->rowCount(), 0); // once the store says it changed
}

void HistoryPageTest::exportWritesTheChosenFile()
{
    store_->Record(Entry(HistorySource::Camera, QString("导出测试").toUtf8(), kT0));
    store_->Flush();
    page_->refreshNow();
    page_->setEncoding(1);
    const QString target = dir_.filePath("out.csv");
    // Takes the place of the save dialog.
    page_->setSaveNameChooser([&](QWidget*) { return target; });
    QSignalSpy finished(store_, &HistoryStore::exportFinished);
    page_->exportCsv();
    QVERIFY(!control<QPushButton>(HistoryPage::IDC_EXPORT)->isEnabled()); // one at a time
    // The export runs on after exportCsv() has returned; wait() runs the event loop until its end
    // is signalled.
    QVERIFY(finished.wait());
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("导出测试")));
    // Success is told in the status line alone, while a failure, as below, brings up a message.
    QVERIFY(messages_.isEmpty());
    QVERIFY(control<QLabel>(HistoryPage::IDC_STATUS)->text().contains("out.csv"));

    page_->setSaveNameChooser([&](QWidget*) { return dir_.filePath("no/such/folder/x.csv"); });
    page_->exportCsv();
    // wait() looks for a new signal, so the one from the first export cannot satisfy it.
    QVERIFY(finished.wait());
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_[0].startsWith(QStringLiteral("历史记录导出失败")));
}

void HistoryPageTest::recordSwitchIsRememberedAndStopsRecording()
{
    auto* record = control<QCheckBox>(HistoryPage::IDC_RECORD);
    QVERIFY2(record->isChecked(), "on by default");
    record->click();
    QVERIFY(!store_->recording());
    store_->Record(Entry(HistorySource::Camera, "not kept", kT0));
    store_->Flush();
    QCOMPARE(store_->Count({}), 0);

    // A new page (the next start) finds it off and keeps the store off.
    delete page_;
    // Switched on by hand, so that finding it off below can only be the doing of the new page and
    // the remembered setting.
    store_->setRecording(true);
    page_ = new HistoryPage(store_);
    QVERIFY(!control<QCheckBox>(HistoryPage::IDC_RECORD)->isChecked());
    QVERIFY(!store_->recording());
    QVERIFY(!LoadRecordHistory());
}

void HistoryPageTest::deleteWaitsForAnotherProgramHoldingTheFileAndSaysSo()
{
    for (const char* text : {"alpha", "beta"})
        store_->Record(Entry(HistorySource::Generated, text, kT0));
    store_->Flush();
    page_->refreshNow();
    // Another program (SQLite's own shell) holds the write lock until its input ends.
    QProcess other;
    // Needs the sqlite3 command on the search path.
    other.start("sqlite3", {dir_.filePath("history.sqlite3")});
    QVERIFY(other.waitForStarted());
    // BEGIN IMMEDIATE takes the write lock at once. The SELECT prints a word after it, and reading
    // that word back tells the test that the lock is really held.
    other.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
    QVERIFY(other.waitForReadyRead(10000));
    QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("held"));

    selectRow(0);
    control<QPushButton>(HistoryPage::IDC_DELETE)->click(); // returns without waiting for it
    auto* status = control<QLabel>(HistoryPage::IDC_STATUS);
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("正被其他程序占用")), 15000);
    // Readers are not blocked by another connection's write lock in write-ahead mode, so the count
    // can be read while the deletion is still waiting.
    QCOMPARE(store_->Count({}), 2);

    // Once it lets go, the deletion is done and the status says so no more.
    other.write("COMMIT;\n.quit\n");
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(10000));
    QTRY_COMPARE_WITH_TIMEOUT(store_->Count({}), 1, 15000);
    // Row 0 was "beta", so "alpha" remaining shows that the wait did not change which entry was
    // deleted.
    QCOMPARE(store_->Fetch({}, 0, -1).front().bytes, QByteArray("alpha"));
    QTRY_COMPARE(page_->model()->rowCount(), 1);
    QTRY_VERIFY(!status->text().contains(QStringLiteral("占用")));
    // The delay is reported in the status line only, without a message to dismiss.
    QVERIFY(messages_.isEmpty());
}

void HistoryPageTest::aDamagedHistoryMovedAsideIsToldOnceWithItsName()
{
    // init() has already opened a good database, so its page and store are closed before the file
    // is overwritten.
    delete page_;
    delete store_;
    {
        QFile damaged(dir_.filePath("history.sqlite3"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // Plain x's lack the header every SQLite database begins with, so the file cannot be taken
        // for one.
        damaged.write(QByteArray(8192, 'x'));
    }
    store_ = new HistoryStore(dir_.filePath("history.sqlite3"));
    page_ = new HistoryPage(store_);
    store_->Record(Entry(HistorySource::Camera, "after", kT0));
    store_->Flush();
    QTRY_COMPARE(messages_.size(), 1);
    const QStringList aside = QDir(dir_.path()).entryList({"history.sqlite3.broken-*"});
    QCOMPARE(aside.size(), 1);
    QVERIFY2(messages_[0].contains(dir_.filePath(aside[0])), qPrintable(messages_[0]));
    // Runs the event loop a little longer, giving a second message the chance to show up before
    // the count is checked again.
    QTest::qWait(100);
    QCOMPARE(messages_.size(), 1);
    // The folder is shared and init() removes files by fixed names only, so the moved file is
    // cleared away here.
    for (const QString& name : QDir(dir_.path()).entryList({"history.sqlite3.broken-*"}))
        QFile::remove(dir_.filePath(name));
}

// Supplies main() with a QApplication, which widgets need. The moc file included below holds the
// meta-object code for the class, as Q_OBJECT is used in a source file here.
QTEST_MAIN(HistoryPageTest)
#include "history_page_test.moc"

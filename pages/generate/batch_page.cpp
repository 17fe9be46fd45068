/*
 * Builds the batch form and turns its input into one call of RunBatch(). The run button leads
 * through generateBatch() to validate(), which stops at the first problem, and then to run(),
 * which reads the controls again and reports the outcome in the status line and in message boxes.
 * lineLimit_ links the parts: a change of version or level recomputes it, the counter shows it and
 * validate() measures lines against it. Counter, check and run all split the text with
 * SplitLines(), so they agree on what a line is.
 */
#include "pages/generate/batch_page.h"

#include "pages/generate/core/batch_run.h"
#include "pages/generate/core/batch_text.h"
#include "pages/generate/file_dialogs.h"
#include "pages/generate/symbol_lists.h"
#include "pages/generate/text_box.h"
#include "platform/dialog_units.h"
#include "platform/file_error.h"
#include "platform/gbk.h"
#include "platform/message.h"
#include "platform/page_layout.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

BatchPage::BatchPage(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("二维码批量生成"));
    setFont(UiFont());
    const DialogUnits units(UiFont());
    setFixedSize(units.size(394, 282));

    AddGroupBox(this, units, QStringLiteral("参数："), 2, 2, 390, 72);
    AddLabel(this, units, QStringLiteral("  版本号："), 4, 15, 40, 8);
    versionList_ = AddDropDown(this, units, IDC_VERSION_LIST, 44, 12, 74);
    AddLabel(this, units, QStringLiteral("纠错级别："), 4, 37, 40, 8);
    levelList_ = AddDropDown(this, units, IDC_LEVEL_LIST, 44, 34, 74);
    AddLabel(this, units, QStringLiteral(" 模块像素："), 4, 57, 40, 8);
    moduleSizeList_ = AddDropDown(this, units, IDC_MODULE_SIZE_LIST, 44, 54, 74);
    AddLabel(this, units, QStringLiteral("中文编码："), 131, 16, 41, 8);
    chineseList_ = AddDropDown(this, units, IDC_CHINESE_LIST, 175, 13, 74);
    AddLabel(this, units, QStringLiteral("文件前缀："), 131, 36, 42, 8);
    prefixEdit_ = AddLineEdit(this, units, IDC_PREFIX, QStringLiteral("batqr"), 175, 32, 73, 14);
    AddLabel(this, units, QStringLiteral(".JPG(保存文件的名称前缀)"), 250, 34, 117, 8);
    AddLabel(this, units, QStringLiteral("保存路径："), 130, 56, 41, 8);
    folderEdit_ = AddLineEdit(this, units, IDC_FOLDER, QDir::homePath(), 175, 53, 184, 14);
    browseButton_ = AddButton(this, units, IDC_BROWSE, QStringLiteral("浏览"), 365, 53, 22, 14);
    // This first text spells out 300 and 100 itself; the 300 matches the initial lineLimit_.
    // updateCounter() replaces it at the first change of the text, version or level.
    counter_ =
        AddLabel(this, units,
                 QStringLiteral("文本框内每行为一条待编码内容,最多允许输入100行，每行最大长度"
                                "300字符，您还可输入 100 行"),
                 3, 78, 386, 8, IDC_COUNTER);
    textBox_ = AddTextBox(this, units, IDC_TEXT, 3, 93, 387, 149);
    runButton_ = AddButton(this, units, IDC_RUN, QStringLiteral("批量生成"), 166, 246, 50, 16);
    runButton_->setDefault(true);
    statusLine_ = AddLabel(
        this, units, QStringLiteral("请输入编码内容，点击 批量生成 按钮，进行二维码批量生成操作"),
        2, 269, 331, 10, IDC_STATUS);

    // The lists are filled before their signals are connected, so filling them does not reach
    // recomputeLimit() and lineLimit_ keeps its initial value until the user changes a choice.
    FillLevelList(levelList_);
    FillChineseEncodingList(chineseList_);
    FillVersionList(versionList_);
    FillModuleSizeList(moduleSizeList_);

    chooseFolder_ = ChooseSaveFolder;

    connect(textBox_, &QPlainTextEdit::textChanged, this, &BatchPage::updateCounter);
    // Only version and level enter TextByteLimit(), so the other two lists are not connected.
    connect(versionList_, &QComboBox::currentIndexChanged, this, &BatchPage::recomputeLimit);
    connect(levelList_, &QComboBox::currentIndexChanged, this, &BatchPage::recomputeLimit);
    connect(browseButton_, &QPushButton::clicked, this, &BatchPage::chooseFolder);
    connect(runButton_, &QPushButton::clicked, this, &BatchPage::generateBatch);
}

SymbolLists BatchPage::lists() const
{
    // The pointers are matched by position, so their order must follow the declaration of
    // SymbolLists.
    return {versionList_, levelList_, moduleSizeList_, chineseList_};
}

void BatchPage::recomputeLimit()
{
    const SymbolChoice choice = ChoiceOf(lists());
    lineLimit_ = TextByteLimit(choice.version, choice.level);
    updateCounter();
}

void BatchPage::updateCounter()
{
    // An empty box still counts as one line, so clearing the text shows 100 - 1 = 99 lines left.
    const qsizetype lines = SplitLines(TextOfBox(textBox_)).size();
    counter_->setText(QStringLiteral("文本框内每行为一条待编码内容,最多允许输入100行，每行最大长度 "
                                     "%1 字符，您还可输入 %2 行")
                          .arg(lineLimit_)
                          .arg(kMaxBatchLines - lines));
}

void BatchPage::chooseFolder()
{
    // chooseFolder_ is called without a test, so setFolderChooser() must be given a callable
    // function. An empty result means cancel and leaves the entered folder as it was.
    const QString folder = chooseFolder_(this, folderEdit_->text());
    if (!folder.isEmpty())
        folderEdit_->setText(QDir::toNativeSeparators(folder));
}

void BatchPage::generateBatch()
{
    if (!validate())
        return;
    // Keeps the text from being edited while the run's message boxes and questions are open. run()
    // must come back here on all its paths, or the box would stay disabled.
    textBox_->setEnabled(false);
    run();
    textBox_->setEnabled(true);
}

// Checks in a fixed order and reports only the first problem. Needs an up-to-date lineLimit_,
// which the list signals provide.
bool BatchPage::validate()
{
    // Returns false in every case, so a check can report, move the focus and leave in one
    // statement.
    const auto refuse = [this](const QString& text, QWidget* focus) {
        ShowMessage(this, text, MessageIcon::Error);
        focus->setFocus();
        return false;
    };
    if (prefixEdit_->text().isEmpty())
        return refuse(QStringLiteral("请输入文件前缀！"), prefixEdit_);
    const QString folder = folderEdit_->text();
    if (folder.isEmpty())
        return refuse(QStringLiteral("请选择文件保存路径！"), browseButton_);
    // Any existing file or folder passes, as the path check has always allowed.
    if (!QFileInfo::exists(folder))
        return refuse(QStringLiteral("文件保存路径无效，请重新输入！"), browseButton_);
    const QString text = TextOfBox(textBox_);
    if (text.isEmpty())
        return refuse(QStringLiteral("请输入编码内容！"), textBox_);
    // Empty lines count toward the 100 and pass the length check; RunBatch() skips them later.
    const QStringList lines = SplitLines(text);
    if (lines.size() > kMaxBatchLines)
        return refuse(QStringLiteral("您最多可输入100行编码内容，请重新输入！"), textBox_);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // Lines are measured whole, however long, so an overlong line is always refused.
        const qsizetype length = GbkLength(lines[index]);
        // The limit is in GBK bytes, not characters: with a limit of 7, four Chinese characters of
        // two bytes each make 8 and are refused. All values go into one arg() call as strings, so
        // a %1 inside the quoted line is not replaced.
        if (length > lineLimit_)
            return refuse(QStringLiteral("第 %1 行数据出错!\r\n出错内容：%2!\r\n\r\n错误原因:\r\n"
                                         "您选择的二维码版本只允许输入 %3 个字符，您输入了 %4 "
                                         "个字符!\r\n请检查后重新输入!")
                              .arg(QString::number(index + 1), lines[index],
                                   QString::number(lineLimit_), QString::number(length)),
                          textBox_);
    }
    // Comes last, so the user is consulted only about text that passed the other checks. The whole
    // text is handed over in one call rather than line by line.
    if (!AcceptCharactersOutsideGbk(this, text)) {
        textBox_->setFocus();
        return false;
    }
    return true;
}

void BatchPage::run()
{
    const SymbolChoice choice = ChoiceOf(lists());
    BatchReports reports;
    // The callbacks capture this and are called only while RunBatch() is running, so they cannot
    // outlive the page's call.
    reports.reportError = [this](const QString& message) {
        ShowMessage(this, message, MessageIcon::Error);
    };
    reports.askToGoOn = [this](const QString& question) { return AskYesNo(this, question); };
    reports.written = [this](const GeneratedSymbol& symbol) { emit symbolGenerated(symbol); };
    // No storage is named, so the lines are stored as GBK, the same form validate() measured.
    const BatchOutcome outcome = RunBatch(SplitLines(TextOfBox(textBox_)), choice,
                                          folderEdit_->text(), prefixEdit_->text(), reports);
    // RunBatch() has already reported this case through reportError, so no summary follows.
    if (outcome.outOfMemory)
        return;
    // A stop by the user needs no branch of its own: the line that led to the question is counted
    // as failed, so such a run ends in the summary below.
    if (outcome.linesFailed == 0) {
        statusLine_->setText(QStringLiteral("二维码批量生成成功，共生成: %1 个有效二维码文件")
                                 .arg(outcome.filesWritten));
        ShowMessage(this, QStringLiteral("二维码批量生成完毕！"), MessageIcon::Information);
        return;
    }
    statusLine_->setText(
        QStringLiteral("二维码批量生成结束，共生成: %1 个有效二维码文件，%2 个失败")
            .arg(outcome.filesWritten)
            .arg(outcome.linesFailed));
    const QString counts = QStringLiteral("共生成 %1 个二维码文件，%2 个未能生成。")
                               .arg(outcome.filesWritten)
                               .arg(outcome.linesFailed);
    // A folder error gets its own message with the reason, because it ended the run for all
    // remaining lines.
    if (outcome.folderError != 0)
        ShowMessage(this,
                    QStringLiteral("无法写入文件夹 %1：%2\r\n批量生成已停止，%3")
                        .arg(outcome.failedFolder, FileErrorReason(outcome.folderError), counts),
                    MessageIcon::Warning);
    else
        ShowMessage(this, QStringLiteral("二维码批量生成未全部完成：%1").arg(counts),
                    MessageIcon::Warning);
}

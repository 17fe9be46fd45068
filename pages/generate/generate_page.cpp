/*
 * Builds the page for a single symbol and carries text from the box through GBK conversion,
 * encoding and JPEG writing to the picture area. The version and level lists set a byte limit that
 * drives the counter and is checked again when generating. A successful run leaves the JPEG bytes,
 * a copy of the symbol and its module size in members, and saving works from those, not from the
 * current lists or text. The shown flag of the picture area ties the two together: generating
 * clears it before encoding and sets it last, and saving refuses without it.
 */
#include "pages/generate/generate_page.h"

#include "pages/display/picture_area.h"
#include "pages/generate/core/generated_symbols.h"
#include "pages/generate/core/symbol_files.h"
#include "pages/generate/file_dialogs.h"
#include "pages/generate/symbol_lists.h"
#include "pages/generate/text_box.h"
#include "platform/app_dir.h"
#include "platform/atomic_file.h"
#include "platform/dialog_units.h"
#include "platform/file_error.h"
#include "platform/gbk.h"
#include "platform/message.h"
#include "platform/page_layout.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_jpeg.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

const char kWorkingFile[] = "/qr.jpg";

// Words the status line from the encoder's level constant. The default case takes H along with any
// value not listed above it.
QString SuccessLine(int level, int version, int side)
{
    // The level-L line ends in a blank; the others do not.
    QString line;
    switch (level) {
    case QrLevelL:
        line =
            QStringLiteral("二维码生成成功 使用版本：%1   使用纠错级别： 低   图像尺寸: %2 X %3 ");
        break;
    case QrLevelM:
        line =
            QStringLiteral("二维码生成成功 使用版本：%1   使用纠错级别： 中   图像尺寸: %2 X %3");
        break;
    case QrLevelQ:
        line =
            QStringLiteral("二维码生成成功 使用版本：%1   使用纠错级别： 强   图像尺寸: %2 X %3");
        break;
    default:
        line =
            QStringLiteral("二维码生成成功 使用版本：%1   使用纠错级别： 高   图像尺寸: %2 X %3");
        break;
    }
    // Each arg() fills the lowest-numbered marker left, so the version goes to %1 and the side to
    // %2 and then %3, the symbol being square.
    return line.arg(version).arg(side).arg(side);
}

} // namespace

// Lays out the controls in dialog units, then fills the lists and only afterwards connects the
// signals. Filling therefore does not reach recomputeLimit(), and characterLimit_ keeps its
// initial 300, the number already in the counter label.
GeneratePage::GeneratePage(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("二维码生成"));
    setFont(UiFont());
    const DialogUnits units(UiFont());
    setFixedSize(units.size(393, 282));

    AddGroupBox(this, units, QStringLiteral("参数："), 2, 2, 171, 101);
    AddLabel(this, units, QStringLiteral("  版本号："), 4, 15, 42, 8);
    versionList_ = AddDropDown(this, units, IDC_VERSION_LIST, 47, 12, 119);
    AddLabel(this, units, QStringLiteral("纠错级别："), 4, 36, 42, 8);
    levelList_ = AddDropDown(this, units, IDC_LEVEL_LIST, 47, 35, 119);
    AddLabel(this, units, QStringLiteral(" 模块像素："), 4, 60, 43, 8);
    moduleSizeList_ = AddDropDown(this, units, IDC_MODULE_SIZE_LIST, 47, 58, 119);
    AddLabel(this, units, QStringLiteral("中文编码："), 4, 84, 41, 8);
    chineseList_ = AddDropDown(this, units, IDC_CHINESE_LIST, 47, 82, 119);
    counter_ = AddLabel(this, units, QStringLiteral("二维码内容：还可输入300个字符"), 7, 110, 162,
                        8, IDC_COUNTER);
    textBox_ = AddTextBox(this, units, IDC_TEXT, 7, 124, 168, 115);
    // The cap is a child of the text box and is deleted with it, so no pointer is kept. It
    // connects to textChanged before updateCounter() does, so excess text is cut before the
    // counter reads the box.
    new GbkByteCap(textBox_, kTextBoxMaxBytes);

    // The area is given the address of picture_, so generate() changes the image there and then
    // asks the area to redraw.
    pictureArea_ = new PictureArea(&picture_, this);
    SetControlId(pictureArea_, IDC_PICTURE);
    units.place(pictureArea_, 178, 5, 215, 235);

    generateButton_ =
        AddButton(this, units, IDC_GENERATE, QStringLiteral("生成"), 112, 247, 44, 15);
    generateButton_->setDefault(true);
    saveButton_ = AddButton(this, units, IDC_SAVE, QStringLiteral("保存图像"), 224, 247, 43, 15);
    statusLine_ =
        AddLabel(this, units,
                 QStringLiteral("请输入二维码内容后，点击 生成按钮 来生成二维码生成操作       "), 7,
                 268, 385, 9, IDC_STATUS);

    FillLevelList(levelList_);
    FillChineseEncodingList(chineseList_);
    FillVersionList(versionList_);
    FillModuleSizeList(moduleSizeList_);

    // save() calls both functions without testing them, so a replacement passed to the setters
    // must not be empty.
    chooseSaveName_ = ChoosePictureSaveName;
    confirmReplace_ = ConfirmReplace;

    connect(textBox_, &QPlainTextEdit::textChanged, this, &GeneratePage::updateCounter);
    connect(versionList_, &QComboBox::currentIndexChanged, this, &GeneratePage::recomputeLimit);
    connect(levelList_, &QComboBox::currentIndexChanged, this, &GeneratePage::recomputeLimit);
    connect(generateButton_, &QPushButton::clicked, this, &GeneratePage::generate);
    connect(saveButton_, &QPushButton::clicked, this, &GeneratePage::save);
}

bool GeneratePage::pictureReady() const
{
    return pictureArea_->pictureShown();
}

// The limit depends on version and level alone, which is why the other two lists are not connected
// here.
void GeneratePage::recomputeLimit()
{
    const SymbolChoice choice = ChoiceOf({versionList_, levelList_, moduleSizeList_, chineseList_});
    characterLimit_ = TextByteLimit(choice.version, choice.level);
    updateCounter();
}

// Counts GBK bytes, not characters: a Chinese character takes two and a line break two, since
// TextOfBox() returns CR LF. The result goes negative when a smaller version is chosen under
// existing text: 60 bytes against a limit of 50 show -10.
void GeneratePage::updateCounter()
{
    const qsizetype used = GbkLength(TextOfBox(textBox_));
    counter_->setText(
        QStringLiteral("二维码内容：还可输入%1个字符").arg(characterLimit_ - qsizetype(used)));
}

void GeneratePage::setStatus(const QString& text)
{
    statusLine_->setText(text);
}

void GeneratePage::clearPicture()
{
    pictureArea_->setPictureShown(false);
}

// Works in two stages. Refusals over length, empty text or unencodable characters come first and
// leave the previous picture on show and savable. From clearPicture() on, each failure returns
// with no picture shown, so save() cannot write an older symbol as if it were the new one.
void GeneratePage::generate()
{
    const QByteArray text = ToGbk(TextOfBox(textBox_));
    if (text.size() > characterLimit_) {
        ShowMessage(
            this,
            QStringLiteral("您输入的内容过长，请输入 %1 个字符以内的内容！").arg(characterLimit_),
            MessageIcon::Error);
        textBox_->setFocus();
        return;
    }
    if (text.isEmpty()) {
        ShowMessage(this, QStringLiteral("请输入二维码内容！"), MessageIcon::Error);
        textBox_->setFocus();
        return;
    }

    if (!AcceptCharactersOutsideGbk(this, TextOfBox(textBox_))) {
        textBox_->setFocus();
        return;
    }

    clearPicture();
    const QrSymbolOwner symbol = NewQrSymbol();
    if (!symbol) {
        ShowMessage(this, QStringLiteral("创建二维码失败！"), MessageIcon::Error);
        return;
    }
    const SymbolChoice choice = ChoiceOf({versionList_, levelList_, moduleSizeList_, chineseList_});
    ApplyChoice(symbol.get(), choice);

    // The length is that of the GBK bytes, which can exceed the number of characters in the box.
    const int status = EncodeQrSymbol(symbol.get(), text.constData(), int(text.size()));
    if (status != QrStatusOk) {
        setStatus(QStringLiteral("二维码生成失败：%1 ")
                      .arg(QString::fromLatin1(ErrorTextOf(symbol.get()))));
        ShowMessage(this, QStringLiteral("生成二维码失败"), MessageIcon::Error);
        return;
    }

    // The picture shown and saved is the one made here, held in memory; the working file is a
    // copy for other programs and is never read back. One that cannot be written would leave
    // an older file under a success line, so it is reported and nothing is shown.
    std::vector<std::uint8_t> jpeg;
    const QString workingFile = AppFile(kWorkingFile);
    // Stands as the reason when making the JPEG fails, since the file write that would replace it
    // is then skipped.
    int error = ENOMEM;
    if (WriteSymbolJpegToMemory(symbol.get(), choice.modulePixels, jpeg) == 1)
        error = WriteFileAtomically(QFile::encodeName(workingFile).toStdString(),
                                    {{jpeg.data(), jpeg.size()}}, FileRole::WorkingFile);
    if (error != 0) {
        setStatus(QStringLiteral("二维码生成失败：无法写入文件 %1 ")
                      .arg(QDir::toNativeSeparators(workingFile)));
        ShowMessage(this,
                    QStringLiteral("二维码图片写入失败：%1\n原因：%2")
                        .arg(QDir::toNativeSeparators(workingFile), FileErrorReason(error)),
                    MessageIcon::Error);
        return;
    }
    // Copies the bytes, because the vector ends with this function.
    jpeg_ = QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
    // Decoding the same bytes that are kept for saving makes the picture on show match the saved
    // JPEG.
    picture_.SetPicture(QImage::fromData(jpeg_, "JPEG"));
    // The record made above is released on return, so saving as PNG or SVG needs a copy of its
    // own.
    shownSymbol_ = std::make_unique<QrSymbol>(*symbol);
    shownModuleSize_ = choice.modulePixels;
    // Set after jpeg_, shownSymbol_ and shownModuleSize_, so a true pictureReady() means that all
    // three belong to the picture on show.
    pictureArea_->setPictureShown(true);
    pictureArea_->redrawNow();
    const int side = SymbolImageSide(symbol->width, choice.modulePixels);
    setStatus(SuccessLine(symbol->levelOption, symbol->versionOption, side));
    // The level goes out counted from zero: L, 1 in the record, becomes 0 and H, 4, becomes 3.
    emit symbolGenerated(
        {false, text, symbol->versionOption, symbol->levelOption - 1, workingFile});
}

// Setting the text fires textChanged, so the cap and the counter both run before the cursor moves
// to the end of what was kept.
void GeneratePage::setText(const QString& text)
{
    textBox_->setPlainText(text);
    textBox_->moveCursor(QTextCursor::End);
    textBox_->setFocus();
}

void GeneratePage::save()
{
    if (!pictureReady()) {
        ShowMessage(this, QStringLiteral("请先生成图片"), MessageIcon::Error);
        return;
    }
    const QString chosen = chooseSaveName_(this);
    if (chosen.isEmpty())
        return;
    // A PNG or SVG name (from its filter) is saved as that type. Otherwise ".jpg" is always
    // appended, also to a name that already ends in it.
    const std::optional<SymbolFileType> type = SymbolFileTypeOf(chosen);
    // False only when type holds Png or Svg, which is what allows *type to be read further down.
    const bool jpeg = !type || *type == SymbolFileType::Jpeg;
    const QString target = jpeg ? chosen + QStringLiteral(".jpg") : chosen;
    const auto failed = [&](int error) {
        ShowMessage(this,
                    QStringLiteral("保存图像失败：%1\n原因：%2")
                        .arg(QDir::toNativeSeparators(target), FileErrorReason(error)),
                    MessageIcon::Error);
    };
    // The question names the file that would really be replaced, which is not the typed name
    // when that is a link.
    int error = 0;
    // From here on the resolved path is used for the existence test and for the write, so the file
    // asked about is the file replaced. The typed path remains in the messages.
    const QString real = ResolveUserFile(target, error);
    if (error != 0)
        return failed(error);
    if (QFileInfo::exists(real)) {
        const QString asked = real == target
                                  ? target
                                  : QStringLiteral("%1（链接，指向 %2）")
                                        .arg(QDir::toNativeSeparators(target),
                                             QDir::toNativeSeparators(QDir::cleanPath(real)));
        if (!confirmReplace_(this, asked))
            return;
    }
    // A JPEG saved is the one shown, whatever has become of the working file since.
    const QByteArray bytes =
        jpeg ? jpeg_
             : SymbolFileBytes(*shownSymbol_, *type, shownModuleSize_, kStandardMarginModules);
    // Stops before the write, so an existing file is not replaced by an empty one. A picture too
    // large to make is reported with this same reason.
    if (bytes.isEmpty())
        return failed(ENOMEM);
    if (const int error = WriteFileAtomically(real, bytes, FileRole::UserFile))
        failed(error);
}

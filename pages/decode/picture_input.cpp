#include "pages/decode/picture_input.h"

#include "capture/handoff/decode_frame.h"
#include "capture/picture/picture_decode.h"
#include "platform/message.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

#include <algorithm>
#include <string>
#include <vector>

namespace {

QStringList LocalFiles(const QMimeData* mime)
{
    QStringList files;
    if (mime == nullptr || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

bool CarriesPicture(const QMimeData* mime)
{
    return mime != nullptr && (!LocalFiles(mime).isEmpty() || mime->hasImage());
}

QString PictureFilter()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return QStringLiteral("图片 (%1);;所有文件 (*)").arg(patterns.join(QLatin1Char(' ')));
}

QStringList ChoosePictureFiles(QWidget* parent)
{
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("打开图片"), QString(),
                                         PictureFilter());
}

// Names listed in one message; the rest are counted.
constexpr int kListedFiles = 10;

// Why a file could not be decoded, in the page's own language (the command line adds English).
QString ProblemText(PictureError error, const QString& path)
{
    switch (error) {
    case PictureError::CannotOpen:
        return QStringLiteral("无法打开文件：%1").arg(path);
    case PictureError::Folder:
        return QStringLiteral("这是文件夹，不是图片：%1").arg(path);
    case PictureError::NotAPicture:
        return QStringLiteral("不是可识别的图片：%1").arg(path);
    case PictureError::TooLarge:
        return QStringLiteral("图片太大，无法载入：%1").arg(path);
    case PictureError::None:
        break;
    }
    return {};
}

// One message for the files that could not be decoded: the first few, then how many more.
QString ProblemsMessage(const QStringList& problems)
{
    if (problems.size() <= kListedFiles)
        return problems.join(QLatin1Char('\n'));
    return problems.mid(0, kListedFiles).join(QLatin1Char('\n')) +
           QStringLiteral("\n…等 %1 个文件").arg(problems.size());
}

} // namespace

PictureInput::PictureInput(QWidget& page, QWidget* resultBox, PageHooks hooks)
    : QObject(&page), page_(page), hooks_(std::move(hooks)), resultBox_(resultBox),
      chooseFiles_(ChoosePictureFiles)
{
    pool_.setMaxThreadCount(1);

    openButton_ = new QPushButton(QStringLiteral("打开图片"), &page);
    openButton_->setToolTip(
        QStringLiteral("打开图片文件并解码；也可把图片拖到本页，或按 Ctrl+V 粘贴图片"));
    connect(openButton_, &QPushButton::clicked, this, &PictureInput::openFiles);

    page.setAcceptDrops(true);
    page.installEventFilter(this);
    // The result box takes text drops and Ctrl+V itself; pictures are ours even there.
    if (resultBox_ != nullptr) {
        resultBox_->installEventFilter(this);
        if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(resultBox_))
            scrolled->viewport()->installEventFilter(this);
    }
    // Anywhere in the window while the page is the visible one (the focus may be on the tab
    // bar, which is not the page's); text fields keep their own Ctrl+V.
    auto* paste = new QShortcut(QKeySequence::Paste, &page);
    paste->setContext(Qt::WindowShortcut);
    connect(paste, &QShortcut::activated, this, &PictureInput::PasteFromClipboard);
}

PictureInput::~PictureInput()
{
    // Decodes still running only touch the result area; they are let finish.
    pool_.waitForDone();
}

void PictureInput::openFiles()
{
    const QStringList files = chooseFiles_(page_.window());
    if (!files.isEmpty())
        DecodeFiles(files);
}

void PictureInput::DecodeFiles(const QStringList& paths)
{
    // Only the first readable picture is loaded here, to be shown at once; the others are
    // loaded one at a time on the worker, so many large photos never sit in memory together.
    QStringList problems;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        LoadedPicture loaded = LoadPicture(paths[i]);
        if (loaded.error == PictureError::None) {
            decodePictures(loaded.image, paths[i], paths.mid(i + 1), problems);
            return;
        }
        problems.append(ProblemText(loaded.error, paths[i]));
    }
    if (!problems.isEmpty())
        ShowMessage(page_.window(), ProblemsMessage(problems), MessageIcon::Error);
}

void PictureInput::DecodeImage(const QImage& image)
{
    if (image.isNull()) {
        ShowMessage(page_.window(),
                    QStringLiteral("无法读取图片数据 (the picture data cannot be read)"),
                    MessageIcon::Error);
        return;
    }
    decodePictures(image, {}, {}, {});
}

bool PictureInput::DecodeMime(const QMimeData* mime)
{
    const QStringList files = LocalFiles(mime);
    if (!files.isEmpty()) {
        DecodeFiles(files);
        return true;
    }
    if (mime != nullptr && mime->hasImage()) {
        DecodeImage(qvariant_cast<QImage>(mime->imageData()));
        return true;
    }
    return false;
}

void PictureInput::PasteFromClipboard()
{
    if (!DecodeMime(QGuiApplication::clipboard()->mimeData()))
        ShowMessage(page_.window(), QStringLiteral("剪贴板中没有图片"), MessageIcon::Error);
}

void PictureInput::decodePictures(const QImage& first, const QString& firstName,
                                  const QStringList& morePaths, const QStringList& problems)
{
    // As the screen decode does: timed camera grabs would overwrite the picture's results.
    hooks_.disarmAutoDecode();
    hooks_.showPicture(first);

    // A large photo can take a while: the page shows it is busy until the results are in.
    if (pending_++ == 0)
        page_.setCursor(Qt::BusyCursor);
    if (superseded_)
        superseded_->store(true);
    const auto superseded = std::make_shared<std::atomic<bool>>(false);
    superseded_ = superseded;
    pool_.start([this, first, firstName, morePaths, problems, superseded] {
        std::vector<DecodeResult> records;
        std::vector<std::string> names; // the file of each record, empty for picture data
        const auto decode = [&records, &names, &superseded](const QImage& picture,
                                                            const QString& name) {
            const int room = DECODE_AREA_RECORDS - int(records.size());
            const PictureDecode outcome =
                DecodeGrayPicture(GrayPicture(picture), room, superseded.get());
            records.insert(records.end(), outcome.records.begin(), outcome.records.end());
            names.resize(records.size(), QFile::encodeName(name).toStdString());
        };
        decode(first, firstName);
        QStringList unreadable = problems;
        // Once the result area is full, further files could add nothing to it.
        for (const QString& path : morePaths) {
            if (int(records.size()) >= DECODE_AREA_RECORDS || superseded->load())
                break;
            const LoadedPicture loaded = LoadPicture(path);
            if (loaded.error == PictureError::None)
                decode(loaded.image, path);
            else
                unreadable.append(ProblemText(loaded.error, path));
        }
        if (!superseded->load())
            PublishDecodeResults(records.data(), int(records.size()), DecodeSource::Picture, names);
        // The destructor waits for this worker, so this object still exists here.
        QMetaObject::invokeMethod(
            this,
            [this, unreadable] {
                if (--pending_ == 0)
                    page_.unsetCursor();
                if (!unreadable.isEmpty())
                    ShowMessage(page_.window(), ProblemsMessage(unreadable), MessageIcon::Error);
            },
            Qt::QueuedConnection);
    });
}

bool PictureInput::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!CarriesPicture(drag->mimeData()))
            break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!CarriesPicture(drop->mimeData()))
            break;
        drop->acceptProposedAction();
        DecodeMime(drop->mimeData());
        return true;
    }
    case QEvent::KeyPress:
        // In the result box Ctrl+V pastes text, unless the clipboard holds a picture.
        if (watched == resultBox_ && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) &&
            CarriesPicture(QGuiApplication::clipboard()->mimeData())) {
            PasteFromClipboard();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

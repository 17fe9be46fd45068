#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

class DecodeService;
struct LoadedPicture;
class QMimeData;
class QPushButton;
class QWidget;

// Pictures the user already has, decoded on the decode page: files opened with "打开图片",
// files or picture data dropped onto the page, and a picture pasted with Ctrl+V. The first
// picture is shown in the picture area; the codes of all of them reach the page in one report of
// the page's decode service, as camera and screen decodes do. Decoding runs on a worker thread,
// one request after another, so large photos never stall the window.
class PictureInput : public QObject {
    Q_OBJECT

public:
    // What picture input asks of the page it serves; both are called on the window thread.
    struct PageHooks {
        // Ends timed camera grabs, whose results would overwrite the picture's.
        std::function<void()> disarmAutoDecode;
        // Shows the picture in the page's picture area and keeps it shown.
        std::function<void(const QImage& picture)> showPicture;
    };

    // Makes the "打开图片" button on page (the page places it) and takes drops and Ctrl+V there.
    // resultBox, when not null, is the page's text box of results: it keeps its own text drops
    // and pastes, but pictures dropped or pasted there are decoded as well.
    PictureInput(QWidget& page, QWidget* resultBox, DecodeService& decoder, PageHooks hooks);
    ~PictureInput() override;

    // Asks which files to open (tests replace the file dialog).
    using FileChooser = std::function<QStringList(QWidget* parent)>;
    void setFileChooser(FileChooser chooser) { chooseFiles_ = std::move(chooser); }

    // Decodes picture files, as many as give up to the symbols one report holds. Files that
    // cannot be read are named in one message; the others are still decoded.
    void DecodeFiles(const QStringList& paths);
    // Decodes a picture held in memory.
    void DecodeImage(const QImage& image);
    // Decodes what a drop or the clipboard carries: local picture files, else picture data.
    // False when it carries neither.
    bool DecodeMime(const QMimeData* mime);
    // Ctrl+V: the clipboard's picture or picture files; a message when it holds neither.
    void PasteFromClipboard();

    // Blocks until every decode asked for so far has handed its results over (for tests).
    void WaitForDecodes() { pool_.waitForDone(); }

    QPushButton* openButton() const { return openButton_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openFiles();
    // Shows the first picture and decodes it, then the files of morePaths, on the worker; the
    // problems found so far and those the worker finds are said in one message at the end.
    // firstName is the first picture's file, empty for picture data.
    void decodePictures(const LoadedPicture& first, const QString& firstName,
                        const QStringList& morePaths, const QStringList& problems);

    QWidget& page_;
    DecodeService& decoder_;
    PageHooks hooks_;
    QPushButton* openButton_ = nullptr;
    QWidget* resultBox_ = nullptr;
    FileChooser chooseFiles_;
    int pending_ = 0; // decodes asked for and not yet handed over (window thread only)
    // Set when a newer picture is asked for: the one still being read stops and its results
    // are not shown over the newer one's.
    std::shared_ptr<std::atomic<bool>> superseded_;
    QThreadPool pool_; // one thread: requests are answered in the order made
};

#include "main_window.h"

#include "data_interface.h"
#include "result_routing.h"

#include "pages/about/about_page.h"
#include "pages/decode/decode_page.h"
#include "pages/decode/picture_input.h"
#include "pages/generate/batch_page.h"
#include "pages/generate/generate_page.h"
#include "pages/history/history_page.h"
#include "pages/history/history_store.h"
#include "pages/interface/interface_page.h"
#include "pages/interface/interface_settings.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "platform/window_title.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QTabWidget>

MainWindow::MainWindow(HistoryStore* history, QWidget* parent) : QWidget(parent)
{
    sheet_ = new QTabWidget(this);
    sheet_->setObjectName(QStringLiteral("sheet"));

    decodePage_ = new DecodePage(sheet_);
    sheet_->addTab(decodePage_, QStringLiteral("二维码分析"));
    auto* makePage = new GeneratePage(sheet_);
    sheet_->addTab(makePage, QStringLiteral("二维码生成"));
    auto* batchPage = new BatchPage(sheet_);
    sheet_->addTab(batchPage, QStringLiteral("二维码批量生成"));
    auto* historyPage = new HistoryPage(history, sheet_);
    sheet_->addTab(historyPage, HistoryPage::Caption());
    auto* interfacePage = new InterfacePage(sheet_);
    sheet_->addTab(interfacePage, InterfacePage::Caption());
    sheet_->addTab(new AboutPage(sheet_), AboutPage::Caption());
    sheet_->setCurrentIndex(0);

    // The history shows texts as the decode page reads them, and hands a text back to the
    // single-generation page.
    if (auto* encoding =
            decodePage_->findChild<QComboBox*>(QString::number(DecodePage::IDC_OUTPUT_ENCODING))) {
        historyPage->setEncoding(encoding->currentIndex());
        connect(encoding, &QComboBox::currentIndexChanged, historyPage, &HistoryPage::setEncoding);
    }
    connect(historyPage, &HistoryPage::regenerateRequested, this,
            [this, makePage](const QString& text) {
                makePage->setText(text);
                sheet_->setCurrentWidget(makePage);
            });
    // What the generation pages write is kept in the history. One that cannot be written says
    // so once; decoding and generating go on.
    if (history != nullptr) {
        const auto record = [history](const GeneratedSymbol& symbol) {
            RecordGenerated(*history, symbol);
        };
        connect(makePage, &GeneratePage::symbolGenerated, history, record);
        connect(batchPage, &BatchPage::symbolGenerated, history, record);
        connect(history, &HistoryStore::recordingPaused, this, [this](const QString& message) {
            ShowMessage(this, message, MessageIcon::Warning);
        });
    }

    // "启用接口" switches the sender; the page's status line follows the sender.
    DataSender& sender = TheDataSender();
    interfacePage->ShowSendStatus(sender.status());
    connect(&sender, &DataSender::statusChanged, interfacePage, &InterfacePage::ShowSendStatus);
    connect(interfacePage, &InterfacePage::interfaceSwitched, &sender,
            [&sender](bool on) { sender.Configure(CurrentSettings(), on); });

    // Decode results and captured frames are announced to the decode page.
    SetNotifyTarget(decodePage_);

    // The sheet is as large as its largest page; the window as large as the sheet.
    sheet_->resize(sheet_->minimumSizeHint());
    sheet_->move(0, 0);
    setFixedSize(sheet_->size());
    setWindowTitle(WindowTitle());
    setWindowIcon(QIcon(QStringLiteral(":/app/icon128.png")));
}

void MainWindow::customEvent(QEvent* event)
{
    if (event->type() != NotifyEvent::eventType())
        return QWidget::customEvent(event);
    // A second copy of the program asks to be shown; a minimised window stays minimised.
    if (static_cast<NotifyEvent*>(event)->code() == NOTIFY_SHOW) {
        show();
        raise();
        activateWindow();
    }
}

void MainWindow::OpenPictures(const QStringList& files)
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    sheet_->setCurrentWidget(decodePage_);
    static_cast<DecodePage*>(decodePage_)->pictureInput()->DecodeFiles(files);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program, even while other windows exist.
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

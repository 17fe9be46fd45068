// One reading of a code's bytes everywhere: the same codes opened on the real decode page, kept
// in the history (its page, its copy and its export) and read by the real command-line program
// show and copy the same right text by default, and the decode page's fixed entries read them
// as they always have.

#include "app/result_routing.h"
#include "pages/decode/decode_page.h"
#include "pages/decode/picture_input.h"
#include "pages/history/history_model.h"
#include "pages/history/history_page.h"
#include "pages/history/history_store.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "tests/capture/camera/test_frame_source.h"
#include "tests/common/generator_code.h"
#include "tests/common/picture_samples.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

QByteArray Encoded(const QString& text, const char* encoding)
{
    return QStringEncoder(encoding).encode(text);
}

// What the fixed entries have always shown and copied, from the bytes up to the first zero:
// "UTF8编码" the GBK text of the bytes as they stand; "UNICODE编码" and "中文编码" the bytes
// read as UTF-8, shown through the GBK code page ('?' for what it lacks) and copied whole.
QString AsGbk(const QByteArray& bytes)
{
    return QStringDecoder("GBK").decode(bytes);
}
QString FixedShown(const QByteArray& bytes, int entry)
{
    return entry == 0 ? AsGbk(bytes) : AsGbk(Encoded(QString::fromUtf8(bytes), "GBK"));
}
QString FixedCopied(const QByteArray& bytes, int entry)
{
    return entry == 0 ? AsGbk(bytes) : QString::fromUtf8(bytes);
}

} // namespace

class TextReadingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sameRightTextEverywhere_data();
    void sameRightTextEverywhere();

private:
    QString resultBox() const
    {
        return decodePage_->findChild<QPlainTextEdit*>(QString::number(DecodePage::IDC_RESULT))
            ->toPlainText();
    }
    QString copiedFromDecodePage() const
    {
        QGuiApplication::clipboard()->clear();
        decodePage_->findChild<QPushButton*>(QString::number(DecodePage::IDC_COPY))->click();
        return QGuiApplication::clipboard()->text();
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<HistoryStore> store_;
    std::unique_ptr<DecodePage> decodePage_;
    std::unique_ptr<HistoryPage> historyPage_;
    int sounds_ = 0;
};

void TextReadingTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    SetAppDir(dir_->path());
    SetMessageSink([](QWidget*, const QString& text, MessageIcon) {
        QVERIFY2(text == QStringLiteral("无法获取摄像头信息"), qPrintable(text));
    });
    store_ = std::make_unique<HistoryStore>(dir_->filePath("history.sqlite3"));
    sounds_ = 0;
    decodePage_ =
        std::make_unique<DecodePage>(std::make_unique<TestFrameSource>(), [this] { ++sounds_; });
    RouteResults(decodePage_->decoder(), nullptr, store_.get());
    decodePage_->tickTimer()->stop();
    historyPage_ = std::make_unique<HistoryPage>(store_.get());
}

void TextReadingTest::cleanup()
{
    historyPage_.reset();
    decodePage_.reset();
    store_.reset();
    SetMessageSink({});
}

void TextReadingTest::sameRightTextEverywhere_data()
{
    QTest::addColumn<QImage>("code");
    QTest::addColumn<QByteArray>("bytes"); // the code's data
    QTest::addColumn<QString>("text");     // the right text
    QTest::addColumn<QString>("encoding"); // what the command line says it read

    const QString chinese = QStringLiteral("中文 ABC 编码");
    const QString hanzi = QStringLiteral("汉字模式二维码");
    const QString japanese = QStringLiteral("こんにちは世界");
    const QString kanji = QStringLiteral("日本語");
    const QString latin1 = QStringLiteral("ÀÉÎÕ");
    const QString utf8 = QStringLiteral("Grüße 你好");

    // As the generation pages make them: GBK bytes, in byte mode or GB 2312 Hanzi mode.
    QTest::newRow("gbk") << CodePicture({Encoded(chinese, "GBK")}) << Encoded(chinese, "GBK")
                         << chinese << "gb18030";
    QTest::newRow("gbk, hanzi mode") << CodePicture({Encoded(hanzi, "GBK"), 4, 0, 0, true})
                                     << Encoded(hanzi, "GBK") << hanzi << "gb18030";
    QTest::newRow("shift jis with kana")
        << GeneratorCodePicture({{-1, GeneratorMode::Bytes, Encoded(japanese, "Shift_JIS")}})
        << Encoded(japanese, "Shift_JIS") << japanese << "shift_jis";
    // Kanji without kana are also GBK text; Kanji mode tells them apart.
    QTest::newRow("shift jis without kana, kanji mode")
        << GeneratorCodePicture({{-1, GeneratorMode::Kanji, Encoded(kanji, "Shift_JIS")}})
        << Encoded(kanji, "Shift_JIS") << kanji << "shift_jis";
    // Without its designator this would pass for GBK.
    QTest::newRow("iso-8859-1, eci 3")
        << GeneratorCodePicture({{3, GeneratorMode::Bytes, Encoded(latin1, "ISO-8859-1")}})
        << Encoded(latin1, "ISO-8859-1") << latin1 << "iso-8859-1";
    QTest::newRow("utf-8") << CodePicture({utf8.toUtf8()}) << utf8.toUtf8() << utf8 << "utf-8";
    QTest::newRow("utf-8, eci 26")
        << CodePicture({utf8.toUtf8(), 4, 0, 0, false, true}) << utf8.toUtf8() << utf8 << "utf-8";
    // Two designators: each part in its own set.
    const QByteArray twoSets =
        Encoded(QStringLiteral("ÀÉ"), "ISO-8859-1") + Encoded(QStringLiteral("日本"), "Shift_JIS");
    QTest::newRow("eci 3, then eci 20")
        << GeneratorCodePicture({{3, GeneratorMode::Bytes, twoSets.left(2)},
                                 {20, GeneratorMode::Bytes, twoSets.mid(2)}})
        << twoSets << QStringLiteral("ÀÉ日本") << "iso-8859-1+shift_jis";
}

void TextReadingTest::sameRightTextEverywhere()
{
    QFETCH(QImage, code);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, encoding);
    QVERIFY(!code.isNull());
    QImage picture = WhitePicture(code.width() + 80, code.height() + 80);
    PlaceCode(picture, code, 40, 40);
    const QString file = dir_->filePath("code.png");
    QVERIFY(picture.save(file));

    // The decode page, as it starts: "自动识别".
    auto* entries =
        decodePage_->findChild<QComboBox*>(QString::number(DecodePage::IDC_OUTPUT_ENCODING));
    QCOMPARE(entries->currentIndex(), 3);
    decodePage_->pictureInput()->DecodeFiles({file});
    decodePage_->pictureInput()->WaitForDecodes();
    QTRY_COMPARE(sounds_, 1);
    QCOMPARE(resultBox(), QStringLiteral("解码信息 1 :\n") + text + "\n");
    QCOMPARE(copiedFromDecodePage(), text);

    // Each fixed entry as it has always read the bytes.
    for (int entry = 0; entry < 3; ++entry) {
        entries->setCurrentIndex(entry);
        QTRY_COMPARE(sounds_, 2 + entry);
        QCOMPARE(resultBox(), QStringLiteral("解码信息 1 :\n") + FixedShown(bytes, entry) + "\n");
        QCOMPARE(copiedFromDecodePage(), FixedCopied(bytes, entry));
    }

    // The history shows, copies and exports the auto reading, whatever the decode page shows;
    // the export's hexadecimal column holds the exact bytes.
    store_->Flush();
    historyPage_->refreshNow();
    HistoryModel* model = historyPage_->model();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->data(model->index(0, HistoryModel::TextColumn)).toString(), text);
    historyPage_->table()->selectionModel()->select(
        model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QGuiApplication::clipboard()->clear();
    historyPage_->copySelected();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    const QString csv = dir_->filePath("history.csv");
    QCOMPARE(store_->ExportCsv(csv, {}), QString());
    QFile exported(csv);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(exported.readAll()).split("\r\n");
    QVERIFY(lines.size() >= 2);
    const QStringList cells = lines[1].split(',');
    QCOMPARE(cells.value(2), text);
    QCOMPARE(QByteArray::fromHex(cells.value(8).toLatin1()), bytes);
    QCOMPARE(store_->Fetch(text.toLower(), 0, -1).size(), std::size_t(1));

    // The command-line program reads it the same.
    QProcess program;
    program.start(QStringLiteral(QRTOOL_EXECUTABLE), {"decode", file});
    QVERIFY(program.waitForFinished(60'000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), text + "\n");
    program.start(QStringLiteral(QRTOOL_EXECUTABLE), {"decode", "--json", file});
    QVERIFY(program.waitForFinished(60'000));
    const QJsonObject json = QJsonDocument::fromJson(program.readAllStandardOutput()).object();
    QCOMPARE(json["text"].toString(), text);
    QCOMPARE(json["encoding"].toString(), encoding);
}

QTEST_MAIN(TextReadingTest)
#include "text_reading_test.moc"

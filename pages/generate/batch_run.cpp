/*
 * Encodes a list of lines one after another and writes each symbol to a JPEG named after its line
 * number. Each pass creates a record, applies the choice, encodes, writes and frees it again; only
 * a failed creation ends the run early.
 */
#include "pages/generate/batch_run.h"

#include "platform/gbk.h"
#include "qrencode/qr_symbol.h"

#include <QDir>
#include <QFile>

QString BatchFileName(const QString& folder, const QString& prefix, int lineNumber)
{
    // One pass, so a % sign in the folder or prefix is never taken for a placeholder.
    return QStringLiteral("%1/%2%3.jpg").arg(folder, prefix, QString::number(lineNumber));
}

QStringList SplitLines(const QString& crlfText)
{
    // Splits only at the full CR LF pair, so a lone LF stays inside its line.
    return crlfText.split(QStringLiteral("\r\n"));
}

BatchOutcome RunBatch(const QStringList& lines, const SymbolChoice& choice, const QString& folder,
                      const QString& prefix,
                      const std::function<void(const QString& message)>& reportError)
{
    BatchOutcome outcome;
    const int moduleSize = ModuleSizePixels(choice.moduleSizeIndex);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString& line = lines[index];
        if (line.isEmpty())
            continue;
        // Numbered by position, so "A", "", "B" give files 1 and 3.
        const int lineNumber = int(index + 1);

        QrSymbol* symbol = CreateQrSymbol();
        if (symbol == nullptr) {
            reportError(QStringLiteral("创建二维码失败,内存出错，请重新启动程序！"));
            outcome.outOfMemory = true;
            return outcome;
        }
        ApplyChoice(symbol, choice);
        // The named array keeps the bytes alive while the encoder reads them through a bare
        // pointer.
        const QByteArray bytes = ToGbk(line);
        const int status = EncodeQrSymbol(symbol, bytes.constData(), int(bytes.size()));
        const QString fileName = BatchFileName(folder, prefix, lineNumber);
        if (status == QrStatusOk) {
            if (WriteSymbolJpeg(symbol, moduleSize, QFile::encodeName(fileName).constData()) == 1)
                ++outcome.filesWritten;
            else
                reportError(QStringLiteral("二维码文件写入失败:\r\n二维码内容：%1\r\n文件名称：%2")
                                .arg(line, QDir::toNativeSeparators(fileName)));
        } else {
            reportError(QStringLiteral("创建二维码失败:\r\n二维码内容：%1\r\n错误原因：%2")
                            .arg(line, QString::fromLatin1(ErrorTextOf(symbol))));
        }
        // Freed by hand, so no path after the creation may skip this call. It must also follow
        // ErrorTextOf(), which reads the record.
        FreeQrSymbol(symbol);
    }
    return outcome;
}

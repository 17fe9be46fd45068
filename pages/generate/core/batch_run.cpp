/*
 * Runs a batch line by line and sorts its failures by how far they reach. The folder is checked
 * once before any line; then each non-empty line gets a fresh record, is encoded and is written.
 * An encoder refusal is reported and passed over, a write error that would hit all lines ends the
 * run, and other write errors are put to the user. On each of these ways out except lack of
 * memory, the non-empty lines without a file are added to linesFailed.
 */
#include "pages/generate/core/batch_run.h"

#include "pages/generate/core/generated_symbols.h"
#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "platform/gbk.h"
#include "qrencode/qr_symbol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

QString BatchFileName(const QString& folder, const QString& prefix, int lineNumber)
{
    // One pass, so a % sign in the folder or prefix is never taken for a placeholder.
    return QStringLiteral("%1/%2%3.jpg").arg(folder, prefix, QString::number(lineNumber));
}

bool FailsForEveryLine(int error)
{
    // Errors not listed, such as EIO, count as a matter of the single file and lead to the
    // question whether to go on.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
        return true;
    default:
        return false;
    }
}

BatchOutcome RunBatch(const QStringList& lines, const SymbolChoice& choice, const QString& folder,
                      const QString& prefix, const BatchReports& reports, TextStorage storage)
{
    BatchOutcome outcome;
    const int moduleSize = choice.modulePixels;
    // Counts this line and every non-empty one after it as not generated.
    const auto giveUpFrom = [&](qsizetype index) {
        // The index is a copy, so the caller's loop variable is untouched. With lines "A", "",
        // "B", "C", a start at index 2 adds 2.
        for (; index < lines.size(); ++index)
            outcome.linesFailed += lines[index].isEmpty() ? 0 : 1;
    };
    // The folder is a user's choice too: a link there is followed only under the same rule as
    // a link at a file (see FileRole::UserFile).
    int folderError = 0;
    // Only the error is used; the file names are still built from the folder as entered.
    ResolveUserFile(folder, folderError);
    if (folderError != 0) {
        outcome.folderError = folderError;
        outcome.failedFolder = QDir::toNativeSeparators(folder);
        giveUpFrom(0);
        return outcome;
    }
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString& line = lines[index];
        if (line.isEmpty())
            continue;
        const int lineNumber = int(index + 1);

        const QrSymbolOwner symbolOwner = NewQrSymbol();
        QrSymbol* symbol = symbolOwner.get();
        if (symbol == nullptr) {
            reports.reportError(QStringLiteral("创建二维码失败,内存出错，请重新启动程序！"));
            outcome.outOfMemory = true;
            return outcome;
        }
        ApplyChoice(symbol, choice);
        const QByteArray bytes = storage == TextStorage::Utf8 ? line.toUtf8() : ToGbk(line);
        // Must follow ApplyChoice(), which sets inputMode and would overwrite the UTF-8 mark, and
        // precede the encoding.
        if (storage == TextStorage::Utf8)
            MarkUtf8(symbol, bytes);
        const int status = EncodeQrSymbol(symbol, bytes.constData(), int(bytes.size()));
        const QString fileName = BatchFileName(folder, prefix, lineNumber);
        int writeError = 0;
        if (status == QrStatusOk) {
            if (WriteUserSymbolJpeg(symbol, moduleSize, QFile::encodeName(fileName).constData()) ==
                1) {
                ++outcome.filesWritten;
                // levelOption counts L to H from 1 and GeneratedSymbol from 0, so M changes from 2
                // to 1. Unlike this callback, reportError and askToGoOn are called untested and
                // must be set.
                if (reports.written)
                    reports.written(
                        {true, bytes, symbol->versionOption, symbol->levelOption - 1, fileName});
            } else
                writeError = errno != 0 ? errno : EIO;
        } else {
            ++outcome.linesFailed;
            reports.reportError(QStringLiteral("创建二维码失败:\r\n二维码内容：%1\r\n错误原因：%2")
                                    .arg(line, QString::fromLatin1(ErrorTextOf(symbol))));
        }
        // Leaves only write errors; a refused line has already been counted and reported.
        if (writeError == 0)
            continue;
        // A refused link or file in a folder that can be written concerns this file only.
        const bool folderWritable =
            ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
        if (FailsForEveryLine(writeError) && !(writeError == EACCES && folderWritable)) {
            outcome.folderError = writeError;
            // Taken from the file name, because a prefix with a slash in it names a folder below
            // the entered one.
            outcome.failedFolder = QDir::toNativeSeparators(QFileInfo(fileName).path());
            // The current line is not counted yet, so counting starts with it; after the question
            // below it is, so counting starts one further on.
            giveUpFrom(index);
            return outcome;
        }
        ++outcome.linesFailed;
        const QString question =
            QStringLiteral("二维码文件写入失败:\r\n二维码内容：%1\r\n文件名称：%2\r\n错误原因：%3"
                           "\r\n\r\n是否继续生成其余的二维码？")
                .arg(line, QDir::toNativeSeparators(fileName), FileErrorReason(writeError));
        if (!reports.askToGoOn(question)) {
            outcome.stoppedByUser = true;
            giveUpFrom(index + 1);
            return outcome;
        }
    }
    return outcome;
}

// The program's command line, run as a separate process without any display: decode over
// generated pictures in each interpretation, encode and batch, their round trips through
// decode, and the exit statuses.
#include "tests/common/picture_samples.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the built program as a child process and judges it by its exit status and its two output
// streams. One temporary folder, filled with generated pictures before the first test, serves the
// whole run; later tests add their own files to it and look for files that must not be there, so
// file names matter across tests. Table rows name the folder as {dir}, which is replaced when a
// row runs. A status still at -1 means the process did not end normally, and it fails each
// comparison with 0, 1 or 2.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. If a check in it fails, no test runs, so a
    // missing picture is reported here and not as a decode error.
    void initTestCase();

    void decode_data();
    void decode();
    void decodeSeveralFilesInParallel();
    void encodeThenDecode_data();
    void encodeThenDecode();
    void encodeReadsStandardInput();
    void encodeRefusals_data();
    void encodeRefusals();
    void batchWritesNumberedFiles();
    void batchRefusals_data();
    void batchRefusals();
    void helpIsBilingual();
    void versionIsTheProjectVersion();

private:
    // Runs the program with arguments ({dir} stands for the working folder), no display.
    Run run(QStringList arguments, const QByteArray& input = {});
    QString path(const QString& name) const { return dir_.filePath(name); }

    // The folder and everything written into it are deleted with the test object.
    QTemporaryDir dir_;
};

// The list is taken by value, so filling in {dir} leaves the caller's copy as it was. A program
// that does not start, crashes or runs past two minutes gives the default Run, with status -1 and
// both texts empty.
Run CommandLineTest::run(QStringList arguments, const QByteArray& input)
{
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("{dir}"), dir_.path());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables the child has no display to connect to. QT_QPA_PLATFORM goes too,
    // because an inherited setting such as offscreen would hide a command that needs a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QRTOOL_EXECUTABLE), arguments);
    process.write(input);
    // Closing the channel gives the child an end of file once the input is written. Without it, a
    // command that reads standard input would wait until the timeout, even when the input is
    // empty.
    process.closeWriteChannel();
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void CommandLineTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // A valid picture without any code, for the case that ends with status 1 and not with an
    // error.
    QVERIFY(WhitePicture(640, 480).save(path("none.png")));

    QImage one = WhitePicture(400, 300);
    // Version 2 asked for at level Q; the encoder raises the level to H, which still fits.
    PlaceCode(one, CodePicture({"hello", 4, 2, 3}), 60, 40);
    QVERIFY(one.save(path("one.jpg"), nullptr, 95));

    // Three codes side by side, 400 pixels apart, so that one file has to yield several results.
    QImage three = WhitePicture(1200, 500);
    PlaceCode(three, CodePicture({"alpha", 4}), 40, 80);
    PlaceCode(three, CodePicture({"beta", 4}), 440, 80);
    PlaceCode(three, CodePicture({"gamma", 4}), 840, 80);
    QVERIFY(three.save(path("three.bmp")));

    QImage hanzi = WhitePicture(300, 300);
    // These four bytes are 中文 in GBK. Each of them is a UTF-8 lead byte with no continuation byte
    // after it, so the same code reads differently as UTF-8, GBK and hex.
    PlaceCode(hanzi, CodePicture({QByteArray::fromHex("d6d0cec4"), 4, 0, 0, true}), 40, 40);
    QVERIFY(hanzi.save(path("hanzi.png")));
    // save() returns false where Qt has no WebP plugin, which ends the whole run here.
    QVERIFY(hanzi.save(path("hanzi.webp"), "WEBP", 100));

    // A phone photo: 12 megapixels, one code small enough to be lost in scaling to 1280 x 1024.
    QImage photo = PhotoLikePicture(4000, 3000, 20261215);
    PlaceCode(photo, CodePicture({"in the photo", 4}), 2600, 1900);
    QVERIFY(photo.save(path("photo.jpg"), nullptr, 92));

    // Plain text under a picture's suffix: the refusal must come from the contents, since the name
    // looks right.
    QFile notPicture(path("notes.png"));
    QVERIFY(notPicture.open(QIODevice::WriteOnly));
    notPicture.write("shopping list: eggs, milk\n");
}

void CommandLineTest::decode_data()
{
    // Each row below must give its values in this order, and decode() fetches them by these names
    // and types.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines"); // sorted
    QTest::addColumn<QString>("message");   // part of standard error

    // Holds what run() makes of these bytes: QString::fromUtf8 puts replacement characters in
    // place of malformed input, so the expected text has to go through the same conversion.
    const QString utf8Garbled = QString::fromUtf8(QByteArray::fromHex("d6d0cec4"));
    // Status 1 stands for pictures that were read but held no code. The empty message means that
    // standard error is not checked.
    QTest::newRow("no code") << QStringList{"decode", "{dir}/none.png"} << 1 << QStringList{} << "";
    QTest::newRow("one code") << QStringList{"decode", "{dir}/one.jpg"} << 0 << QStringList{"hello"}
                              << "";
    QTest::newRow("three codes") << QStringList{"decode", "{dir}/three.bmp"} << 0
                                 << QStringList{"alpha", "beta", "gamma"} << "";
    // The details come before the text, separated by tabs: version, level, text. The level is H
    // although the picture was asked for at Q, because the encoder raised it.
    QTest::newRow("details") << QStringList{"decode", "--details", "{dir}/one.jpg"} << 0
                             << QStringList{"2\tH\thello"} << "";
    QTest::newRow("hanzi as utf-8")
        << QStringList{"decode", "{dir}/hanzi.png"} << 0 << QStringList{utf8Garbled} << "";
    QTest::newRow("hanzi as gbk") << QStringList{"decode", "-e", "gbk", "{dir}/hanzi.png"} << 0
                                  << QStringList{"中文"} << "";
    QTest::newRow("hanzi as hex") << QStringList{"decode", "--encoding=hex", "{dir}/hanzi.png"} << 0
                                  << QStringList{"d6d0cec4"} << "";
    QTest::newRow("webp") << QStringList{"decode", "-e", "gbk", "{dir}/hanzi.webp"} << 0
                          << QStringList{"中文"} << "";
    QTest::newRow("12 MP photo") << QStringList{"decode", "{dir}/photo.jpg"} << 0
                                 << QStringList{"in the photo"} << "";
    QTest::newRow("not a picture")
        << QStringList{"decode", "{dir}/notes.png"} << 2 << QStringList{} << "not a picture";
    QTest::newRow("missing file") << QStringList{"decode", "{dir}/gone.png"} << 2 << QStringList{}
                                  << "cannot open";
    QTest::newRow("a folder") << QStringList{"decode", "{dir}"} << 2 << QStringList{}
                              << "a folder, not a picture";
    // With more than one file, each line starts with its file's path and a tab. The readable file
    // is still printed, while the unreadable one makes the status 2.
    QTest::newRow("read and unreadable")
        << QStringList{"decode", "{dir}/one.jpg", "{dir}/notes.png"} << 2
        << QStringList{"{dir}/one.jpg\thello"} << "not a picture";
    QTest::newRow("no files") << QStringList{"decode"} << 2 << QStringList{} << "no picture";
    QTest::newRow("bad encoding") << QStringList{"decode", "-e", "latin1", "{dir}/one.jpg"} << 2
                                  << QStringList{} << "utf-8, gbk or hex";
    QTest::newRow("unknown option") << QStringList{"decode", "--fast", "{dir}/one.jpg"} << 2
                                    << QStringList{} << "unknown option";
    QTest::newRow("unknown command")
        << QStringList{"scan", "{dir}/one.jpg"} << 2 << QStringList{} << "unknown command";
}

// Runs once for each row. Both sides are compared in sorted order, so the order in which codes are
// found within a picture does not matter; a new row must list its lines sorted.
void CommandLineTest::decode()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    const Run result = run(arguments);
    QCOMPARE(result.status, status);
    // Skipping empty parts drops the piece after the last line break, so empty output becomes an
    // empty list and matches QStringList{}.
    QStringList got = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    got.sort();
    // Expected lines can carry {dir} as well, and run() fills it in only for the arguments.
    for (QString& line : lines)
        line.replace(QStringLiteral("{dir}"), dir_.path());
    QCOMPARE(got, lines);
    if (!message.isEmpty())
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

void CommandLineTest::decodeSeveralFilesInParallel()
{
    // Output follows the order of the files, whatever order the workers finish in.
    const QStringList files{path("photo.jpg"), path("one.jpg"), path("none.png"), path("hanzi.png"),
                            path("one.jpg")};
    // files[2], the picture without a code, adds no line and does not change the status from 0.
    // one.jpg is listed twice and must be printed twice; 68656c6c6f is "hello" in hex.
    const QString expected = files[0] + "\t" + QByteArray("in the photo").toHex() + "\n" +
                             files[1] + "\t68656c6c6f\n" + files[3] + "\td6d0cec4\n" + files[4] +
                             "\t68656c6c6f\n";
    const Run parallel = run(QStringList{"decode", "-e", "hex", "-j", "3"} + files);
    QCOMPARE(parallel.status, 0);
    QCOMPARE(parallel.out, expected);
    // A single worker must give the same text as three, here through the long form of the option.
    const Run single = run(QStringList{"decode", "-e", "hex", "--jobs", "1"} + files);
    QCOMPARE(single.out, expected);
}

void CommandLineTest::encodeThenDecode_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details"); // version and level read back, "" to skip

    QTest::newRow("ascii") << QStringList{} << "https://example.com/a?b=1"
                           << "";
    QTest::newRow("chinese in bytes") << QStringList{} << "二维码 QR 测试"
                                      << "";
    QTest::newRow("chinese in hanzi mode") << QStringList{"--hanzi"} << "汉字模式编码"
                                           << "";
    // Fixes all three settings so that the result can be checked exactly. The level is given as a
    // small h and read back as H.
    QTest::newRow("version, level, module")
        << QStringList{"--version", "5", "-l", "h", "--module=3"} << "fixed"
        << "5\tH";
}

// Each row overwrites the same encoded.jpg and reads it back with the program's own decode
// command, using GBK so that the Chinese rows come out as they went in.
void CommandLineTest::encodeThenDecode()
{
    QFETCH(QStringList, options);
    QFETCH(QString, text);
    QFETCH(QString, details);
    const QString out = path("encoded.jpg");
    const Run encoded = run(QStringList{"encode"} + options + QStringList{"-o", out, text});
    QCOMPARE(encoded.status, 0);
    QVERIFY2(encoded.err.isEmpty(), qPrintable(encoded.err));
    const Run decoded = run({"decode", "--details", "-e", "gbk", out});
    QCOMPARE(decoded.status, 0);
    // The final line break is cut off first, then the line must split into version, level and
    // text. A row whose text held a tab would give more than three fields.
    const QStringList fields = decoded.out.chopped(1).split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[2], text);
    // Version 5 has 17 + 4 * 5 = 37 modules a side, so the width comes to 43 * 3 = 129 pixels. The
    // size is tied to that one row; another row with details would need its own.
    if (!details.isEmpty()) {
        QCOMPARE(fields[0] + "\t" + fields[1], details);
        // 37 modules and a quiet zone of 3 on each side, 3 pixels each.
        QCOMPARE(QImage(out).width(), (37 + 2 * 3) * 3);
    }
}

void CommandLineTest::encodeReadsStandardInput()
{
    const QString out = path("stdin.jpg");
    // No text argument is given, so the text comes from standard input. Its closing line break
    // must not be encoded, or the output below would hold a second one.
    QCOMPARE(run({"encode", "-o", out}, "from standard input\n").status, 0);
    QCOMPARE(run({"decode", out}).out, QStringLiteral("from standard input\n"));
}

void CommandLineTest::encodeRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("unwritable output")
        << QStringList{"encode", "-o", "{dir}/no/such/x.jpg", "t"} << "cannot write";
    QTest::newRow("output is a folder")
        << QStringList{"encode", "-o", "{dir}", "t"} << "cannot write";
    QTest::newRow("no output") << QStringList{"encode", "text"} << "-o";
    // 301 characters, one more than the limit of 300.
    QTest::newRow("too long") << QStringList{"encode", "-o", "{dir}/x.jpg", QString(301, 'a')}
                              << "longer than 300";
    QTest::newRow("not in gbk") << QStringList{"encode", "-o", "{dir}/x.jpg", "smile 😀"} << "GBK";
    QTest::newRow("bad version") << QStringList{"encode", "-v", "41", "-o", "{dir}/x.jpg", "t"}
                                 << "1 to 40";
    QTest::newRow("bad level") << QStringList{"encode", "-l", "X", "-o", "{dir}/x.jpg", "t"}
                               << "L, M, Q or H";
    QTest::newRow("bad module") << QStringList{"encode", "-m", "0", "-o", "{dir}/x.jpg", "t"}
                                << "1 to 20";
    // An empty argument is a text that was given, so it is refused and does not fall back to
    // standard input.
    QTest::newRow("empty text") << QStringList{"encode", "-o", "{dir}/x.jpg", ""} << "empty";
}

void CommandLineTest::encodeRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run result = run(arguments);
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // A refused command must leave no file behind. The folder is shared, so no other test may
    // write x.jpg into it.
    QVERIFY(!QFile::exists(path("x.jpg")));
}

void CommandLineTest::batchWritesNumberedFiles()
{
    QVERIFY(QDir(dir_.path()).mkpath("batch"));
    QFile lines(path("lines.txt"));
    QVERIFY(lines.open(QIODevice::WriteOnly));
    lines.write("first line\r\n\r\n第三行\n");
    // Closing writes out the buffered text before the child process opens the file.
    lines.close();
    const Run result = run({"batch", "--prefix", "code", path("lines.txt"), path("batch")});
    QCOMPARE(result.status, 0);
    QVERIFY2(result.out.contains("2 files written"), qPrintable(result.out));
    QVERIFY(!QFile::exists(path("batch/code2.jpg")));
    const Run decoded =
        run({"decode", "-e", "gbk", path("batch/code1.jpg"), path("batch/code3.jpg")});
    QCOMPARE(decoded.out,
             path("batch/code1.jpg") + "\tfirst line\n" + path("batch/code3.jpg") + "\t第三行\n");
    // The default prefix is the batch page's.
    QCOMPARE(run({"batch", path("lines.txt"), path("batch")}).status, 0);
    QVERIFY(QFile::exists(path("batch/batqr3.jpg")));
}

void CommandLineTest::batchRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no folder") << QStringList{"batch", "{dir}/lines.txt", "{dir}/missing"}
                               << "no such folder";
    QTest::newRow("folder is a file")
        << QStringList{"batch", "{dir}/lines.txt", "{dir}/one.jpg"} << "no such folder";
    QTest::newRow("no lines file")
        << QStringList{"batch", "{dir}/gone.txt", "{dir}"} << "cannot read the lines file";
    QTest::newRow("lines not utf-8")
        << QStringList{"batch", "{dir}/gbk.txt", "{dir}"} << "not UTF-8";
    // many.txt holds the numbers 1 to 101, one line over the limit.
    QTest::newRow("too many lines")
        << QStringList{"batch", "{dir}/many.txt", "{dir}"} << "at most 100 lines";
    QTest::newRow("empty prefix") << QStringList{"batch", "-p", "", "{dir}/lines.txt", "{dir}"}
                                  << "prefix is empty";
}

// Writes its input files afresh for each row, replacing the lines.txt of the batch test. That file
// is valid here, so the rows using it can be refused only for their folder or prefix.
void CommandLineTest::batchRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFile gbk(path("gbk.txt"));
    QVERIFY(gbk.open(QIODevice::WriteOnly));
    gbk.write(QByteArray::fromHex("d6d0cec40a"));
    gbk.close();
    QFile many(path("many.txt"));
    QVERIFY(many.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 101; ++i)
        many.write(QByteArray::number(i) + "\n");
    many.close();
    QFile lines(path("lines.txt"));
    QVERIFY(lines.open(QIODevice::WriteOnly));
    lines.write("one\n");
    lines.close();

    const Run result = run(arguments);
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // entryList does not look into subfolders, so the batqr files that the earlier test left in
    // batch/ do not count.
    QVERIFY(QDir(dir_.path()).entryList({"batqr*.jpg"}).isEmpty());
}

void CommandLineTest::helpIsBilingual()
{
    // Help must work both alone and after a command, and each time it prints the whole usage text
    // to standard output with status 0.
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"decode", "-h"}}) {
        const Run result = run(arguments);
        QCOMPARE(result.status, 0);
        QVERIFY(result.out.contains("用法") && result.out.contains("Usage"));
        QVERIFY(result.out.contains("qrtool decode") && result.out.contains("qrtool batch"));
    }
}

void CommandLineTest::versionIsTheProjectVersion()
{
    const QString line = QStringLiteral("qrtool %1\n").arg(QStringLiteral(QRTOOL_PROJECT_VERSION));
    const Run version = run({"--version"});
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, line);
    QVERIFY(version.err.isEmpty());
    // The usage text opens with the same version.
    const Run help = run({"--help"});
    // section() returns the first line without its line break, which is added back because the
    // expected line ends with one.
    QCOMPARE(help.out.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n'),
             "岚穹二维码工具 " + line);
}

// This main creates only a QCoreApplication, so the test needs no display either; QImage works
// without a GUI application.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"

// The program's command line, run as a separate process without any display: decode over
// generated pictures in each interpretation and output form, encode to every file type and
// batch, their round trips through decode, zbarimg and zxing-cpp, bad input, and the exit
// statuses.
#include "tests/common/generator_code.h"
#include "tests/common/picture_samples.h"
#include "tests/common/second_user.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one process left behind. The status stays -1 when the program did not start, crashed or ran
// past the time limit, so a comparison with 0, 1 or 2 fails then. The bytes are kept in raw
// because out holds U+FFFD wherever they are not valid UTF-8.
struct Run {
    int status = -1;
    QByteArray raw; // standard output as bytes
    QString out;
    QString err;
};

// Draws half-block terminal output as a picture, two pixel rows per line and 4 pixels per
// module: a block is light, a space dark, as on a terminal with light text on a dark ground.
QImage TerminalPicture(const QString& text)
{
    // Skipping empty parts drops the piece after the last line break, which would otherwise add
    // two module rows. The width is taken from the first line, so the lines are expected to be
    // equally long.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const int scale = 4;
    const qsizetype columns = lines.isEmpty() ? 0 : lines.front().size();
    QImage image(int(columns) * scale, int(lines.size()) * 2 * scale, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    for (qsizetype y = 0; y < lines.size(); ++y) {
        for (qsizetype x = 0; x < lines[y].size(); ++x) {
            const char16_t c = lines[y][x].unicode();
            const bool upper = c == u'\u2588' || c == u'\u2580';
            const bool lower = c == u'\u2588' || c == u'\u2584';
            if (upper)
                painter.fillRect(int(x) * scale, int(y) * 2 * scale, scale, scale, Qt::white);
            if (lower)
                painter.fillRect(int(x) * scale, (int(y) * 2 + 1) * scale, scale, scale, Qt::white);
        }
    }
    return image;
}

// A code made by another generator (libqrencode): the bytes in byte mode, headed by an ECI
// designator when eci is 0 or more; 4 pixels per module and a quiet zone of 4 modules. Null when
// the generator refuses.
QImage GeneratorCodeWithEci(const QByteArray& bytes, int eci)
{
    // A single segment, so the designator applies to all the bytes.
    return GeneratorCodePicture({{eci, GeneratorMode::Bytes, bytes}});
}

} // namespace

// Each test starts a program as its own process and judges it by exit status, output streams and
// the files it leaves. initTestCase draws the shared pictures into one temporary folder, which
// later tests also write to. Names there matter: the refusal tests require that no x.jpg and no
// batqr*.jpg exist at its top, so tests that do produce batch files use subfolders.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the test functions. A function ending in _data fills the
    // table for its namesake, which then runs once per row.
    void initTestCase();

    void decode_data();
    void decode();
    void decodeSeveralFilesInParallel();
    void encodeThenDecode_data();
    void encodeThenDecode();
    void encodeReadsStandardInput();
    void encodeRefusals_data();
    void encodeRefusals();
    void encodeRefusesAnotherUsersLinkOnThePath();
    void batchWritesNumberedFiles();
    void batchRefusals_data();
    void batchRefusals();
    void helpIsBilingual();
    void versionIsTheProjectVersion();

    void interpretations_data();
    void interpretations();
    void eciDesignatorIsFollowed_data();
    void eciDesignatorIsFollowed();
    void outputFormsKeepOneCodePerLine();
    void lineSplittingCharactersAreEscaped();
    void fileNamesFromStandardInput();
    void nonUtf8FileName();
    void encodeFileTypes_data();
    void encodeFileTypes();
    void encodeFullCapacity();
    void shortChineseReadsBackEverywhere();
    void endlessInputIsRefused_data();
    void endlessInputIsRefused();
    void damagedPictures_data();
    void damagedPictures();
    void craftedDamagedPicturesAreSaid();
    void largePictures_data();
    void largePictures();
    void batchFailureIsNotSuccess();
    void manualPageAndCompletionFollowHelp();
    void windowWithoutDisplay_data();
    void windowWithoutDisplay();

private:
    // Runs the program with arguments ({dir} stands for the working folder), no display.
    Run run(QStringList arguments, const QByteArray& input = {});
    // Runs any program the same way, standard input from a file when inputFile is given.
    Run runProgram(const QString& program, QStringList arguments, const QByteArray& input = {},
                   const QString& inputFile = {});
    // The bytes of the codes zbarimg and zxing-cpp read in a picture, one line each.
    QByteArray readWithZbarimg(const QString& picture);
    QByteArray readWithZxing(const QString& picture);
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Deleted with its contents when the test object is destroyed.
    QTemporaryDir dir_;
};

// The path of the program under test is a macro set by the build, so the tests run that binary and
// not one found on the search path.
Run CommandLineTest::run(QStringList arguments, const QByteArray& input)
{
    return runProgram(QStringLiteral(QRTOOL_EXECUTABLE), arguments, input);
}

Run CommandLineTest::runProgram(const QString& program, QStringList arguments,
                                const QByteArray& input, const QString& inputFile)
{
    // The arguments are a copy, so replacing the placeholder here leaves the caller's list as it
    // was. Only arguments are treated this way; expected lines and input file names have to be
    // replaced by the tests themselves.
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("{dir}"), dir_.path());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without the first two variables no X11 or Wayland display is named. The third must go too:
    // an inherited "offscreen" would let the window start without a display, and
    // windowWithoutDisplay would then test nothing.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    // Must be set before the start. The child then reads the file directly, which is how an
    // endless device such as /dev/zero can be its input without passing through this process.
    if (!inputFile.isEmpty())
        process.setStandardInputFile(inputFile);
    process.start(program, arguments);
    // Closing the channel gives the child its end of input. Otherwise a command that reads
    // standard input to the end would wait until the time limit, even when there is nothing to
    // send.
    if (inputFile.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    Run result;
    // Two minutes leave room for the largest pictures. On a timeout or a crash the default result
    // is returned, whose status of -1 matches none of the expected ones; the output is left out as
    // well.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.raw = process.readAllStandardOutput();
    result.out = QString::fromUtf8(result.raw);
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QByteArray CommandLineTest::readWithZbarimg(const QString& picture)
{
    // The binary setting makes zbarimg print the bytes of the code without converting their
    // character set, so they can be compared with what was encoded. The outcome of the wait is not
    // looked at: a reader that is absent or fails yields too little output, and the caller's
    // comparison fails.
    QProcess process;
    process.start(QStringLiteral("zbarimg"), {"--quiet", "--raw", "-Sqrcode.binary", picture});
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

QByteArray CommandLineTest::readWithZxing(const QString& picture)
{
    // The helper's path comes from the build. As with zbarimg, a failure shows up as missing
    // output in the caller's comparison.
    QProcess process;
    process.start(QStringLiteral(ZXING_READ_EXECUTABLE), {picture});
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// Draws the pictures that several tests share. A failed check here makes Qt Test skip the test
// functions, so they need not ask again whether these files exist. A test that moves or changes
// one of them has to put it back.
void CommandLineTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(WhitePicture(640, 480).save(path("none.png")));

    QImage one = WhitePicture(400, 300);
    // Version 2 asked for at level Q; the encoder raises the level to H, which still fits.
    PlaceCode(one, CodePicture({"hello", 4, 2, 3}), 60, 40);
    QVERIFY(one.save(path("one.jpg"), nullptr, 95));

    // The codes stand 400 pixels apart in one row, each with white around it, so that a single
    // picture yields three results.
    QImage three = WhitePicture(1200, 500);
    PlaceCode(three, CodePicture({"alpha", 4}), 40, 80);
    PlaceCode(three, CodePicture({"beta", 4}), 440, 80);
    PlaceCode(three, CodePicture({"gamma", 4}), 840, 80);
    QVERIFY(three.save(path("three.bmp")));

    // The four bytes are 中文 in GBK, stored in Hanzi mode. They are not valid UTF-8, so the tests
    // can tell the interpretations apart by the text that comes out.
    QImage hanzi = WhitePicture(300, 300);
    PlaceCode(hanzi, CodePicture({QByteArray::fromHex("d6d0cec4"), 4, 0, 0, true}), 40, 40);
    QVERIFY(hanzi.save(path("hanzi.png")));
    QVERIFY(hanzi.save(path("hanzi.webp"), "WEBP", 100));

    // A phone photo: 12 megapixels, one code small enough to be lost in scaling to 1280 x 1024.
    QImage photo = PhotoLikePicture(4000, 3000, 20261215);
    PlaceCode(photo, CodePicture({"in the photo", 4}), 2600, 1900);
    QVERIFY(photo.save(path("photo.jpg"), nullptr, 92));

    // Plain text under a picture's name: the ending alone must not make the program take it for a
    // picture.
    QFile notPicture(path("notes.png"));
    QVERIFY(notPicture.open(QIODevice::WriteOnly));
    notPicture.write("shopping list: eggs, milk\n");
}

// The statuses follow one scheme: 0 when a code was read and no file failed, 1 when the files were
// fine but held no code, and 2 for a fault in the arguments or in a file, even if another file
// gave a code. The file name leads a line when several files are given, not when there is one.
void CommandLineTest::decode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines"); // sorted
    QTest::addColumn<QString>("message");   // part of standard error

    // The bytes are not UTF-8, so the expected text contains U+FFFD. Letting Qt convert them here
    // gives the number of replacement characters that Qt's own decoding produces, instead of a
    // count written by hand.
    const QString utf8Garbled = QString::fromUtf8(QByteArray::fromHex("d6d0cec4"));
    QTest::newRow("no code") << QStringList{"decode", "{dir}/none.png"} << 1 << QStringList{}
                             << "none.png: 无二维码 / no code";
    QTest::newRow("code and no code")
        << QStringList{"decode", "{dir}/one.jpg", "{dir}/none.png"} << 0
        << QStringList{"{dir}/one.jpg\thello"} << "none.png: 无二维码 / no code";
    // Far more jobs than files must be accepted and still give the one result.
    QTest::newRow("many jobs asked for")
        << QStringList{"decode", "-j", "1000", "{dir}/one.jpg"} << 0 << QStringList{"hello"} << "";
    QTest::newRow("one code") << QStringList{"decode", "{dir}/one.jpg"} << 0 << QStringList{"hello"}
                              << "";
    QTest::newRow("three codes") << QStringList{"decode", "{dir}/three.bmp"} << 0
                                 << QStringList{"alpha", "beta", "gamma"} << "";
    // The fields are version, level and text, separated by tabs.
    QTest::newRow("details") << QStringList{"decode", "--details", "{dir}/one.jpg"} << 0
                             << QStringList{"2\tH\thello"} << "";
    QTest::newRow("hanzi as utf-8") << QStringList{"decode", "-e", "utf-8", "{dir}/hanzi.png"} << 0
                                    << QStringList{utf8Garbled} << "";
    QTest::newRow("hanzi read as GBK by default")
        << QStringList{"decode", "{dir}/hanzi.png"} << 0 << QStringList{"中文"} << "";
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
                                  << "cannot open the file: No such file or directory";
    // Reading this device would never come to an end, so it has to be turned away by its kind and
    // not by what it contains.
    QTest::newRow("a device") << QStringList{"decode", "/dev/zero"} << 2 << QStringList{}
                              << "not a regular file";
    QTest::newRow("a folder") << QStringList{"decode", "{dir}"} << 2 << QStringList{}
                              << "a folder, not a picture";
    // The readable file's line is still printed, but the unreadable one decides the status.
    QTest::newRow("read and unreadable")
        << QStringList{"decode", "{dir}/one.jpg", "{dir}/notes.png"} << 2
        << QStringList{"{dir}/one.jpg\thello"} << "not a picture";
    QTest::newRow("no files") << QStringList{"decode"} << 2 << QStringList{} << "no picture";
    QTest::newRow("bad encoding") << QStringList{"decode", "-e", "ebcdic", "{dir}/one.jpg"} << 2
                                  << QStringList{} << "auto, utf-8, gbk, sjis, latin1 or hex";
    QTest::newRow("raw and json") << QStringList{"decode", "--raw", "--json", "{dir}/one.jpg"} << 2
                                  << QStringList{} << "one of --raw and --json";
    QTest::newRow("unknown option") << QStringList{"decode", "--fast", "{dir}/one.jpg"} << 2
                                    << QStringList{} << "unknown option";
    // The word is neither a command nor an existing file. The last row differs in that its
    // argument looks like a path, and the message then speaks of a missing file.
    QTest::newRow("unknown command")
        << QStringList{"scan", "{dir}/one.jpg"} << 2 << QStringList{} << "unknown command";
    QTest::newRow("neither command nor file")
        << QStringList{"{dir}/gone.png"} << 2 << QStringList{} << "no such file";
}

void CommandLineTest::decode()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    const Run result = run(arguments);
    QCOMPARE(result.status, status);
    // The order in which codes are found within a picture is not part of the contract, so the
    // lines are compared sorted. The rows list their expected lines in sorted order already.
    QStringList got = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    got.sort();
    for (QString& line : lines)
        line.replace(QStringLiteral("{dir}"), dir_.path());
    QCOMPARE(got, lines);
    // An empty message leaves standard error unchecked; it does not demand that nothing was
    // written there.
    if (!message.isEmpty())
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

void CommandLineTest::decodeSeveralFilesInParallel()
{
    // Output follows the order of the files, whatever order the workers finish in.
    const QStringList files{path("photo.jpg"), path("one.jpg"), path("none.png"), path("hanzi.png"),
                            path("one.jpg")};
    // Four lines for five files: none.png has no code and so no line. The photo is by far the
    // largest and stands first, so the small files behind it can be finished earlier and have to
    // wait for their turn. The hex 68656c6c6f is "hello", which appears twice because one.jpg is
    // listed twice.
    const QString expected = files[0] + "\t" + QByteArray("in the photo").toHex() + "\n" +
                             files[1] + "\t68656c6c6f\n" + files[3] + "\td6d0cec4\n" + files[4] +
                             "\t68656c6c6f\n";
    const Run parallel = run(QStringList{"decode", "-e", "hex", "-j", "3"} + files);
    QCOMPARE(parallel.status, 0);
    QCOMPARE(parallel.out, expected);
    // One worker must give the same text as three, so the job count can affect the time taken but
    // not the output.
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
    // The text is turned into GBK bytes and read back without -e, so this row also depends on the
    // decoder's guess. The following one does the same in Hanzi mode.
    QTest::newRow("chinese as gbk") << QStringList{"-e", "gbk"} << "二维码 QR 测试"
                                    << "";
    QTest::newRow("chinese in hanzi mode") << QStringList{"-e", "gbk", "--hanzi"} << "汉字模式编码"
                                           << "";
    // The level is given in lower case and comes back in upper case. The row mixes the three ways
    // to write an option: a long name with a separate value, a short letter, and a long name with
    // "=".
    QTest::newRow("version, level, module")
        << QStringList{"--version", "5", "-l", "h", "--module=3"} << "fixed"
        << "5\tH";
}

void CommandLineTest::encodeThenDecode()
{
    QFETCH(QStringList, options);
    QFETCH(QString, text);
    QFETCH(QString, details);
    const QString out = path("encoded.jpg");
    const Run encoded = run(QStringList{"encode"} + options + QStringList{"-o", out, text});
    QCOMPARE(encoded.status, 0);
    // Success is silent: any warning on standard error fails the test, even when the status is 0.
    QVERIFY2(encoded.err.isEmpty(), qPrintable(encoded.err));
    const Run decoded = run({"decode", "--details", out});
    QCOMPARE(decoded.status, 0);
    // The last line break is cut off first; otherwise it would stay attached to the third field
    // and the text would never match.
    const QStringList fields = decoded.out.chopped(1).split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[2], text);
    // The size can be predicted only when the row fixes the version. Version 5 has 17 + 4 x 5 = 37
    // modules a side, and a tenth of that, rounded down, is the quiet zone.
    if (!details.isEmpty()) {
        QCOMPARE(fields[0] + "\t" + fields[1], details);
        // 37 modules and a quiet zone of 3 on each side, 3 pixels each.
        QCOMPARE(QImage(out).width(), (37 + 2 * 3) * 3);
    }
}

void CommandLineTest::encodeReadsStandardInput()
{
    const QString out = path("stdin.jpg");
    // The input's final line break must not become part of the code. If it did, decode would show
    // it as an escape before its own line break and the next comparison would fail.
    QCOMPARE(run({"encode", "-o", out}, "from standard input\n").status, 0);
    QCOMPARE(run({"decode", out}).out, QStringLiteral("from standard input\n"));
}

void CommandLineTest::encodeRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("unwritable output")
        << QStringList{"encode", "-o", "{dir}/no/such/x.jpg", "t"} << "cannot write";
    // The folder's name has no extension to tell the type, so -t supplies it; the refusal then
    // comes from the writing and not from an unknown type.
    QTest::newRow("output is a folder")
        << QStringList{"encode", "-t", "jpg", "-o", "{dir}", "t"} << "cannot write";
    QTest::newRow("no output") << QStringList{"encode", "text"} << "-o";
    // Version 40 at level L holds 2953 bytes in byte mode, so this text is too long by one.
    QTest::newRow("too long") << QStringList{"encode", "-o", "{dir}/x.jpg", QString(2954, 'a')}
                              << "2954 bytes";
    // Version 1 at level H has 72 data bits. Mode and length take 12 of them, which leaves room
    // for 7 bytes; 8 bytes need 76 bits.
    QTest::newRow("too long for the version")
        << QStringList{"encode", "-v", "1", "-l", "H", "-o", "{dir}/x.jpg", QString(8, 'a')}
        << "8 bytes";
    // GBK has no code for the emoji. The message has to name the character, so that the user can
    // find it in a longer text.
    QTest::newRow("not in gbk") << QStringList{"encode", "-e",          "gbk",
                                               "-o",     "{dir}/x.jpg", "smile 😀"}
                                << "😀";
    QTest::newRow("hanzi without gbk")
        << QStringList{"encode", "-z", "-o", "{dir}/x.jpg", "汉字"} << "Hanzi mode needs -e gbk";
    QTest::newRow("unknown extension")
        << QStringList{"encode", "-o", "{dir}/x.gif", "t"} << "unknown file type";
    QTest::newRow("terminal and file")
        << QStringList{"encode", "-t", "utf8", "-o", "{dir}/x.jpg", "t"} << "not to a file";
    // The value starts with a dash and must still be taken as the margin, then refused for its
    // range and not as an unknown option.
    QTest::newRow("bad margin") << QStringList{"encode", "--margin", "-1", "-o", "{dir}/x.jpg", "t"}
                                << "0 to 100";
    QTest::newRow("bad version") << QStringList{"encode", "-v", "41", "-o", "{dir}/x.jpg", "t"}
                                 << "1 to 40";
    QTest::newRow("bad level") << QStringList{"encode", "-l", "X", "-o", "{dir}/x.jpg", "t"}
                               << "L, M, Q or H";
    QTest::newRow("bad module") << QStringList{"encode", "-m", "0", "-o", "{dir}/x.jpg", "t"}
                                << "1 to 20";
    // An empty argument is a text that was given, not a missing one, so the command must refuse it
    // instead of turning to standard input.
    QTest::newRow("empty text") << QStringList{"encode", "-o", "{dir}/x.jpg", ""} << "empty";
}

void CommandLineTest::encodeRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run result = run(arguments);
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // A refusal must leave no file behind, not even an empty or partial one. This works only as
    // long as no other test creates these names at the top of the folder.
    QVERIFY(!QFile::exists(path("x.jpg")));
    QVERIFY(!QFile::exists(path("x.gif")));
}

void CommandLineTest::encodeRefusesAnotherUsersLinkOnThePath()
{
    // Creating a link owned by somebody else takes a second account. Where the test may not use
    // one, it is skipped with the reason.
    const SecondUser other;
    if (!other.ok())
        QSKIP(other.reason().c_str());
    // In a shared sticky folder another user makes "sub" a link to a folder of ours.
    const QString shared = path("shared");
    const QString ours = path("ours");
    QVERIFY(QDir().mkpath(shared) && QDir().mkpath(ours));
    // The mode is set separately because mkpath follows the umask. Everyone may create entries in
    // the shared folder, while the sticky bit keeps them from removing each other's. The temporary
    // folder above it is private when made, so it is opened for the other user to get through.
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    QFile victim(ours + "/x.jpg");
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("mine");
    victim.close();
    const QByteArray link = QFile::encodeName(shared + "/sub");
    const QByteArray target = QFile::encodeName(ours);
    // The link is made as the other user, so it belongs to them. One made by the test's own
    // account would be an ordinary link of ours and would not show the case.
    QVERIFY(other.asUser([&] { return ::symlink(target.constData(), link.constData()) == 0; }));

    const Run result = run({"encode", "-o", shared + "/sub/x.jpg", "text"});
    QCOMPARE(result.status, 2);
    // The refusal alone is not enough: the file behind the link must still hold its old contents,
    // so it was neither replaced nor emptied before the program gave up.
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("mine"));
    QVERIFY2(!result.err.isEmpty(), "the refusal is said");
}

void CommandLineTest::batchWritesNumberedFiles()
{
    QVERIFY(QDir(dir_.path()).mkpath("batch"));
    QFile lines(path("lines.txt"));
    QVERIFY(lines.open(QIODevice::WriteOnly));
    // The lines end in CR LF and in LF, and the second is empty. A file's number is that of its
    // line, not a running count, so the two files are code1 and code3 and there is no code2.
    lines.write("first line\r\n\r\n第三行\n");
    lines.close();
    const Run result = run({"batch", "--prefix", "code", path("lines.txt"), path("batch")});
    QCOMPARE(result.status, 0);
    QVERIFY2(result.out.contains("2 files written"), qPrintable(result.out));
    QVERIFY(!QFile::exists(path("batch/code2.jpg")));
    // Reading the first code back also shows that the carriage return was removed; it would appear
    // as \r after the text.
    const Run decoded = run({"decode", path("batch/code1.jpg"), path("batch/code3.jpg")});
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
    // An existing file in place of the folder gets the same message as a folder that is not there.
    QTest::newRow("folder is a file")
        << QStringList{"batch", "{dir}/lines.txt", "{dir}/one.jpg"} << "no such folder";
    QTest::newRow("no lines file")
        << QStringList{"batch", "{dir}/gone.txt", "{dir}"} << "cannot read the lines file";
    QTest::newRow("lines not utf-8")
        << QStringList{"batch", "{dir}/gbk.txt", "{dir}"} << "not UTF-8";
    // many.txt holds 101 lines, one more than allowed.
    QTest::newRow("too many lines")
        << QStringList{"batch", "{dir}/many.txt", "{dir}"} << "at most 100 lines";
    QTest::newRow("empty prefix") << QStringList{"batch", "-p", "", "{dir}/lines.txt", "{dir}"}
                                  << "prefix is empty";
    // A prefix becomes the start of a file name, so a slash in it would lead to another folder.
    // The upward path here and the subfolder in the next row are refused alike.
    QTest::newRow("prefix leaves the folder")
        << QStringList{"batch", "-p", "../x", "{dir}/lines.txt", "{dir}"} << "cannot hold /";
    QTest::newRow("prefix with a folder")
        << QStringList{"batch", "-p", "a/b", "{dir}/lines.txt", "{dir}"} << "cannot hold /";
    QTest::newRow("hanzi without gbk")
        << QStringList{"batch", "-z", "{dir}/lines.txt", "{dir}"} << "Hanzi mode needs -e gbk";
}

void CommandLineTest::batchRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // The input files are written anew for each row, so the rows depend neither on each other nor
    // on what an earlier test left in lines.txt. gbk.txt holds two GBK characters and a line
    // break, which is not valid UTF-8.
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
    // The refusal must come before the first file is written. With many.txt, for example, the
    // first 100 lines would be acceptable, yet none of them may leave a picture.
    QVERIFY(QDir(dir_.path()).entryList({"batqr*.jpg"}).isEmpty());
}

void CommandLineTest::helpIsBilingual()
{
    // Asking for help after a command gives the full usage text, since the output is checked for
    // the batch command in both cases.
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"decode", "-h"}}) {
        const Run result = run(arguments);
        QCOMPARE(result.status, 0);
        QVERIFY(result.out.contains("用法") && result.out.contains("Usage"));
        QVERIFY(result.out.contains("qrtool decode") && result.out.contains("qrtool batch"));
    }
}

void CommandLineTest::interpretations_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hanzi");
    QTest::addColumn<QString>("encoding"); // "" for the default
    QTest::addColumn<QString>("text");

    // The sample bytes cover the cases the guess has to tell apart: UTF-8, GBK, Shift JIS and
    // Latin-1. The Kanji sample has no kana, and such bytes also pass for GBK, so it appears here
    // only with a fixed interpretation.
    const QByteArray utf8 = QStringLiteral("你好").toUtf8();
    const QByteArray gbk = QByteArray::fromHex("d6d0cec4");              // 中文
    const QByteArray hanzi = QByteArray::fromHex("babad7d6");            // 汉字, Hanzi mode
    const QByteArray sjis = QByteArray::fromHex("82b182f182c982bf82cd"); // こんにちは
    const QByteArray kanji = QByteArray::fromHex("93fa967b8cea");        // 日本語, no kana
    const QByteArray latin1 = QByteArray::fromHex("636166e920e0206c61"); // café à la
    QTest::newRow("utf-8, auto") << utf8 << false << ""
                                 << "你好";
    QTest::newRow("gbk, auto") << gbk << false << ""
                               << "中文";
    QTest::newRow("hanzi mode, auto") << hanzi << true << ""
                                      << "汉字";
    QTest::newRow("shift jis, auto") << sjis << false << ""
                                     << "こんにちは";
    // Naming "auto" must behave like leaving the option out; the other guessed rows leave it out.
    QTest::newRow("latin-1, auto") << latin1 << false << "auto"
                                   << "café à la";
    QTest::newRow("utf-8 as utf-8") << utf8 << false << "utf-8"
                                    << "你好";
    // Latin-1 gives every byte a character of its own, so the six UTF-8 bytes become six
    // characters and none is lost.
    QTest::newRow("utf-8 as latin1") << utf8 << false << "latin1" << QString::fromLatin1(utf8);
    QTest::newRow("utf-8 as hex") << utf8 << false << "hex"
                                  << "e4bda0e5a5bd";
    // Invalid bytes are not an error under a fixed interpretation. The expected text has the
    // replacement characters that Qt puts in their place.
    QTest::newRow("gbk as utf-8") << gbk << false << "utf-8" << QString::fromUtf8(gbk);
    QTest::newRow("gbk as gbk") << gbk << false << "gbk"
                                << "中文";
    QTest::newRow("hanzi mode as gbk") << hanzi << true << "gbk"
                                       << "汉字";
    QTest::newRow("shift jis as sjis") << sjis << false << "sjis"
                                       << "こんにちは";
    QTest::newRow("kanji only as sjis") << kanji << false << "sjis"
                                        << "日本語";
    QTest::newRow("latin-1 as latin1") << latin1 << false << "latin1"
                                       << "café à la";
    QTest::newRow("latin-1 as hex") << latin1 << false << "hex"
                                    << "636166e920e0206c61";
}

void CommandLineTest::interpretations()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hanzi);
    QFETCH(QString, encoding);
    QFETCH(QString, text);
    QImage picture = WhitePicture(300, 300);
    PlaceCode(picture, CodePicture({bytes, 4, 0, 0, hanzi}), 40, 40);
    const QString file = path("interpretation.png");
    QVERIFY(picture.save(file));
    QStringList arguments{"decode"};
    // Leaving -e out is the only way to test the default, so an empty column adds no option
    // instead of an empty value.
    if (!encoding.isEmpty())
        arguments << "-e" << encoding;
    const Run result = run(arguments << file);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, text + "\n");
}

void CommandLineTest::eciDesignatorIsFollowed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("eci");          // -1: no designator
    QTest::addColumn<QString>("encoding"); // "" for the default
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readAs"); // the JSON "encoding"

    // Without their designators these are guessed wrong: Kanji without kana and Latin-1 letters
    // in pairs both pass for GBK; Latin-1 bytes that spell UTF-8 pass for UTF-8.
    const QByteArray kanji = QByteArray::fromHex("93fa967b8cea");    // 日本語
    const QByteArray latin1 = QByteArray::fromHex("c0c9ced5");       // ÀÉÎÕ
    const QByteArray latin1Utf8 = QByteArray::fromHex("c3a9c3a0");   // Ã©Ã and a no-break space
    const QByteArray gbk = QByteArray::fromHex("d6d0cec4");          // 中文
    const QByteArray cyrillic = QByteArray::fromHex("bfe0d8d2d5e2"); // Привет in ISO-8859-5
    // This row and the next have the same bytes and differ in the designator alone: with it they
    // are Japanese, without it the guess takes them for Chinese. The Latin-1 rows below form the
    // same kind of pair.
    QTest::newRow("shift jis, eci 20") << kanji << 20 << ""
                                       << "日本語"
                                       << "shift_jis";
    QTest::newRow("shift jis, no eci") << kanji << -1 << ""
                                       << "擔杮岅"
                                       << "gb18030";
    QTest::newRow("latin-1, eci 3") << latin1 << 3 << ""
                                    << "ÀÉÎÕ"
                                    << "iso-8859-1";
    QTest::newRow("latin-1, no eci") << latin1 << -1 << ""
                                     << "郎握"
                                     << "gb18030";
    QTest::newRow("latin-1, eci 1") << latin1 << 1 << "auto"
                                    << "ÀÉÎÕ"
                                    << "iso-8859-1";
    // Every byte pair here is valid UTF-8, so only the designator can keep the four bytes from
    // being read as two characters. The expected text is computed because it ends in a no-break
    // space, which looks like an ordinary one.
    QTest::newRow("latin-1 spelling utf-8, eci 3")
        << latin1Utf8 << 3 << "" << QString::fromLatin1(latin1Utf8) << "iso-8859-1";
    QTest::newRow("cyrillic, eci 7") << cyrillic << 7 << ""
                                     << "Привет"
                                     << "iso-8859-5";
    QTest::newRow("utf-8, eci 26") << QStringLiteral("你好").toUtf8() << 26 << ""
                                   << "你好"
                                   << "utf-8";
    QTest::newRow("gb 2312, eci 29") << gbk << 29 << ""
                                     << "中文"
                                     << "gb18030";
    // A designator the bytes do not fit (a code made wrongly), or one we do not know: guessed.
    QTest::newRow("gbk under eci 26") << gbk << 26 << ""
                                      << "中文"
                                      << "gb18030";
    QTest::newRow("unknown eci 899") << gbk << 899 << ""
                                     << "中文"
                                     << "gb18030";
    // A fixed interpretation is used as asked, whatever the designator says.
    QTest::newRow("eci 20 read as gbk") << kanji << 20 << "gbk"
                                        << "擔杮岅"
                                        << "gbk";
    QTest::newRow("eci 3 read as hex") << latin1 << 3 << "hex"
                                       << "c0c9ced5"
                                       << "hex";
}

void CommandLineTest::eciDesignatorIsFollowed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, eci);
    QFETCH(QString, encoding);
    QFETCH(QString, text);
    QFETCH(QString, readAs);
    QImage picture = WhitePicture(400, 400);
    const QImage code = GeneratorCodeWithEci(bytes, eci);
    // Null means that the generator refused the input. Checking here keeps that from being taken
    // for a failure of the decoder.
    QVERIFY(!code.isNull());
    PlaceCode(picture, code, 40, 40);
    const QString file = path("eci.png");
    QVERIFY(picture.save(file));
    QStringList arguments{"decode"};
    if (!encoding.isEmpty())
        arguments << "-e" << encoding;

    const Run lines = run(QStringList(arguments) << file);
    QCOMPARE(lines.status, 0);
    QCOMPARE(lines.out, text + "\n");

    const Run json = run(QStringList(arguments) << "--json" << file);
    QCOMPARE(json.status, 0);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json.raw, &error).object();
    // On a parse error the raw output is printed, as the object would be empty and the later
    // checks would say little.
    QVERIFY2(error.error == QJsonParseError::NoError, json.raw.constData());
    QVERIFY(object.contains("eci"));
    // The member must be there even without a designator, and is then null. Otherwise the default
    // of -2 equals none of the designators in the table, so a value that is not a number cannot
    // pass for the right one.
    if (eci < 0)
        QVERIFY(object["eci"].isNull());
    else
        QCOMPARE(object["eci"].toInt(-2), eci);
    QCOMPARE(object["encoding"].toString(), readAs);
    QCOMPARE(object["text"].toString(), text);
    // The hex member carries the bytes as stored in the code, whatever interpretation was used for
    // the text.
    QCOMPARE(QByteArray::fromHex(object["hex"].toString().toLatin1()), bytes);
}

void CommandLineTest::outputFormsKeepOneCodePerLine()
{
    const char controls[] = "line\none\ttab\\slash\0zero\r\x7f";
    // The length is passed because the text has a zero byte in the middle, where a plain C string
    // would end. One is subtracted for the terminator, which is not part of the text.
    const QByteArray bytes(controls, sizeof controls - 1);
    QImage picture = WhitePicture(600, 300);
    PlaceCode(picture, CodePicture({bytes, 4}), 20, 40);
    PlaceCode(picture, CodePicture({"plain", 4}), 320, 40);
    QVERIFY(picture.save(path("controls.png")));

    const Run lines = run({"decode", path("controls.png")});
    QCOMPARE(lines.status, 0);
    // One line per code even though the text contains a line break: controls are written as
    // escapes, and the backslash itself is doubled so that the result can be read back without
    // doubt.
    QStringList got = lines.out.split('\n', Qt::SkipEmptyParts);
    got.sort();
    QCOMPARE(got, (QStringList{"line\\none\\ttab\\\\slash\\x00zero\\r\\x7f", "plain"}));

    // Raw: the bytes as they are, each code followed by a line break.
    const Run raw = run({"decode", "--raw", path("controls.png")});
    QCOMPARE(raw.status, 0);
    // Either code may come first. The raw form has no escapes, so splitting on line breaks would
    // cut the first code's text in two; the whole output is compared with both possible orders.
    QVERIFY2(raw.raw == bytes + "\nplain\n" || raw.raw == "plain\n" + bytes + "\n",
             raw.raw.toHex().constData());

    // JSON Lines: one object per code, every member there, the text and bytes exact.
    const Run json = run({"decode", "--json", path("controls.png"), path("one.jpg")});
    QCOMPARE(json.status, 0);
    // Splitting on line breaks works because JSON writes those inside the text as escapes.
    // Trimming removes the last one, which would give an empty fourth piece.
    const QList<QByteArray> objects = json.raw.trimmed().split('\n');
    QCOMPARE(objects.size(), 3);
    QSet<QByteArray> seen;
    for (const QByteArray& line : objects) {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
        const QByteArray hex = object["hex"].toString().toLatin1();
        QCOMPARE(object["text"].toString().toUtf8(), QByteArray::fromHex(hex));
        QVERIFY(object.contains("version") && object.contains("level") && object.contains("index"));
        // File, index and bytes are joined into one key, so the objects can be looked up in any
        // order. The index counts within a file and starts at 0; for the two codes of one picture
        // both numbers are accepted.
        seen.insert(object["file"].toString().toUtf8() + "#" +
                    QByteArray::number(object["index"].toInt()) + "=" + QByteArray::fromHex(hex));
    }
    QVERIFY(seen.contains(path("one.jpg").toUtf8() + "#0=hello"));
    QVERIFY(seen.contains(path("controls.png").toUtf8() + "#0=" + bytes) ||
            seen.contains(path("controls.png").toUtf8() + "#1=" + bytes));
}

void CommandLineTest::lineSplittingCharactersAreEscaped()
{
    // NEL, CSI, LINE SEPARATOR and PARAGRAPH SEPARATOR, in the text and in the file's name:
    // readers that split lines on them (Python's splitlines) must still see one line per code.
    const QByteArray text = "a\xc2\x85"
                            "b\xc2\x9b"
                            "c\xe2\x80\xa8"
                            "d\xe2\x80\xa9"
                            "e";
    QImage picture = WhitePicture(320, 300);
    PlaceCode(picture, CodePicture({text, 4}), 20, 40);
    const QString name = path(QString::fromUtf8("split\xc2\x85name\xe2\x80\xa8.png"));
    // The format is named explicitly, so saving does not depend on how the unusual file name is
    // parsed.
    QVERIFY(picture.save(name, "PNG"));
    const QString splitters = QString::fromUtf8("\xc2\x85\xc2\x9b\xe2\x80\xa8\xe2\x80\xa9");

    const Run lines = run({"decode", name, path("one.jpg")});
    QCOMPARE(lines.status, 0);
    for (const QChar c : splitters)
        QVERIFY2(!lines.out.contains(c), qPrintable(lines.out));
    QCOMPARE(lines.out, path("split\\u0085name\\u2028.png") +
                            "\ta\\u0085b\\u009bc\\u2028d\\u2029e\n" + path("one.jpg") +
                            "\thello\n");

    const Run json = run({"decode", "--json", name});
    QCOMPARE(json.status, 0);
    for (const QChar c : splitters)
        QVERIFY2(!json.out.contains(c), qPrintable(json.out));
    // The escapes belong to the JSON text alone: once parsed, text and name are back to their
    // original characters.
    const QJsonObject object = QJsonDocument::fromJson(json.raw).object();
    QCOMPARE(object["text"].toString().toUtf8(), text);
    QCOMPARE(object["file"].toString(), name);
    QVERIFY(!object.contains("file_hex")); // a UTF-8 name is given as it is
}

void CommandLineTest::fileNamesFromStandardInput()
{
    // Names on standard input, mixed with names given as arguments, in their order.
    const QByteArray names = path("one.jpg").toUtf8() + "\n\n" + path("none.png").toUtf8() + "\n" +
                             path("hanzi.png").toUtf8() + "\n";
    // The dash stands for the list on standard input, at its own place among the arguments, so the
    // three codes of three.bmp come before the listed files.
    const Run result = run({"decode", "-e", "hex", path("three.bmp"), "-"}, names);
    QCOMPARE(result.status, 0);
    const QStringList got = result.out.split('\n', Qt::SkipEmptyParts);
    // Three codes from the first picture and one each from two of the listed ones. The blank line
    // is passed over, and none.png is reported on standard error only. The order within three.bmp
    // is left open, so just the start of the line is checked.
    QCOMPARE(got.size(), 5);
    QVERIFY(got[0].startsWith(path("three.bmp") + "\t"));
    QCOMPARE(got[3], path("one.jpg") + "\t68656c6c6f");
    QCOMPARE(got[4], path("hanzi.png") + "\td6d0cec4");
    QVERIFY2(result.err.contains(path("none.png") + ": 无二维码 / no code"),
             qPrintable(result.err));
    // A list naming only pictures without a code reads nothing.
    QCOMPARE(run({"decode", "-"}, path("none.png").toUtf8() + "\n").status, 1);
}

void CommandLineTest::nonUtf8FileName()
{
    // A name in a legacy code page (GBK 中文.png) is passed and printed as its bytes.
    const QByteArray name = QFile::encodeName(dir_.path()) + "/\xd6\xd0\xce\xc4.png";
    // The copy gets an ordinary name first and is then renamed by the system call, which takes the
    // name as bytes; a QString could not hold it unchanged.
    QVERIFY(QFile::copy(path("one.jpg"), path("plain-name.jpg")));
    QVERIFY(::rename(QFile::encodeName(path("plain-name.jpg")).constData(), name.constData()) == 0);
    QProcess process;
    // QProcess takes its arguments as QString, so the shell builds the raw name from its own
    // escapes. After -c the next two arguments become $0 and $1, the program and the folder. With
    // exec the program replaces the shell, so the exit status is its own.
    process.start("bash",
                  {"-c", "exec \"$0\" decode \"$1\"/$'\\xd6\\xd0\\xce\\xc4.png' \"$1\"/one.jpg",
                   QRTOOL_EXECUTABLE, dir_.path()});
    QVERIFY(process.waitForFinished(60000));
    // QDir cannot name it to remove it with the folder.
    ::unlink(name.constData());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             dir_.path() + "/\\xd6\\xd0\\xce\\xc4.png\thello\n" + path("one.jpg") + "\thello\n");

    // In JSON the name's exact bytes, where its text could only hold U+FFFD.
    QVERIFY(::rename(QFile::encodeName(path("one.jpg")).constData(), name.constData()) == 0);
    process.start("bash", {"-c", "exec \"$0\" decode --json \"$1\"/$'\\xd6\\xd0\\xce\\xc4.png'",
                           QRTOOL_EXECUTABLE, dir_.path()});
    QVERIFY(process.waitForFinished(60000));
    // one.jpg is moved back before the output is compared: a failing comparison leaves the
    // function at once, and the tests that follow need the file under its usual name.
    QVERIFY(::rename(name.constData(), QFile::encodeName(path("one.jpg")).constData()) == 0);
    QCOMPARE(process.exitCode(), 0);
    const QJsonObject object = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    // file_hex gives a script the exact name to open, while "file" holds the escaped form that is
    // meant for people.
    QCOMPARE(QByteArray::fromHex(object["file_hex"].toString().toLatin1()), name);
    QCOMPARE(object["file"].toString(), dir_.path() + "/\\xd6\\xd0\\xce\\xc4.png");
    QCOMPARE(object["text"].toString(), QStringLiteral("hello"));
}

void CommandLineTest::encodeFileTypes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("file"); // "" for the terminal
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("start"); // the file's first bytes

    const QString chinese = QStringLiteral("你好，世界 https://example.com/二维码");
    QTest::newRow("png") << QStringList{} << "out.png" << chinese << QByteArray("\x89PNG");
    // The ending is matched without regard to case, and a margin of 0 is allowed. The readers can
    // still find the code because the white around it is not the only way to tell its edge.
    QTest::newRow("PNG, margin 0") << QStringList{"--margin", "0"} << "OUT.PNG"
                                   << "HELLO" << QByteArray("\x89PNG");
    QTest::newRow("svg") << QStringList{} << "out.svg" << chinese << QByteArray("<?xml");
    // An ending that the program does not know is no obstacle once -t names the type.
    QTest::newRow("jpeg by -t") << QStringList{"-t", "jpg"} << "out.picture" << chinese
                                << QByteArray("\xff\xd8");
    QTest::newRow("jpeg, margin 8")
        << QStringList{"--margin", "8"} << "out.jpeg" << chinese << QByteArray("\xff\xd8");
    QTest::newRow("terminal") << QStringList{"-t", "utf8"} << "" << chinese << QByteArray();
}

void CommandLineTest::encodeFileTypes()
{
    QFETCH(QStringList, options);
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QByteArray, start);
    // Without a file the code goes to standard output as block characters. They are drawn into
    // terminal.png, so that the readers below can treat this row like the others.
    const bool terminal = file.isEmpty();
    const QString out = path(terminal ? "terminal.png" : file);
    QStringList arguments = QStringList{"encode"} + options;
    if (!terminal)
        arguments << "-o" << out;
    const Run encoded = run(arguments << text);
    QCOMPARE(encoded.status, 0);
    QVERIFY2(encoded.err.isEmpty(), qPrintable(encoded.err));

    QString picture = out;
    if (terminal) {
        QVERIFY(TerminalPicture(encoded.out).save(picture));
    } else {
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The type is judged by the first bytes of the file and not by its name, so a JPEG written
        // under a .png name would be caught.
        QVERIFY(written.read(start.size()) == start);
    }
    if (file.endsWith(".svg")) {
        // One path for every dark module; rendered by librsvg for the readers.
        QFile svg(out);
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QCOMPARE(svg.readAll().count("<path"), 1);
        picture = path("svg-rendered.png");
        QProcess convert;
        convert.start("rsvg-convert", {"-o", picture, out});
        QVERIFY(convert.waitForFinished(60000) && convert.exitCode() == 0);
    }
    if (file.endsWith(".png")) {
        const QImage image(out);
        QCOMPARE(image.depth(), 1);
        const int margin = options.contains("--margin") ? 0 : 4;
        // At 4 modules of margin and 5 pixels per module the symbol starts at pixel (20, 20), the
        // dark corner of a finder. Pixel (19, 19) is the last of the quiet zone.
        QCOMPARE(image.pixelColor(margin * 5, margin * 5), QColor(Qt::black)); // finder corner
        if (margin > 0)
            QCOMPARE(image.pixelColor(margin * 5 - 1, margin * 5 - 1), QColor(Qt::white));
    }
    // The readers end each code with a line break. Comparing bytes also shows that the designator
    // for UTF-8 text did not slip into the data.
    const QByteArray expected = text.toUtf8() + "\n";
    QCOMPARE(readWithZbarimg(picture), expected);
    QCOMPARE(readWithZxing(picture), expected);
    if (!file.endsWith(".svg"))
        QCOMPARE(run({"decode", "--raw", picture}).raw, expected);
}

void CommandLineTest::encodeFullCapacity()
{
    // 2,900 bytes of text in byte mode (lower-case letters, punctuation and Chinese), past
    // anything the pages allow; version 40 at level L is the only symbol to hold them.
    const quint32 seed = 20261216;
    // The seed is logged so that a failing text can be made again.
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz,;!?'(){}[]二维码测试中文");
    QByteArray text;
    // A character takes 1 or 3 bytes in UTF-8, so the loop may have to stop short of the target.
    // At 2898 bytes a Chinese character would make 2901, so it is left out and two letters z fill
    // the rest; a character is never cut in half.
    while (text.size() < 2900) {
        const QByteArray next = QString(alphabet[random.bounded(int(alphabet.size()))]).toUtf8();
        if (text.size() + next.size() > 2900)
            break;
        text += next;
    }
    while (text.size() < 2900)
        text += 'z';
    const QString out = path("full.png");
    // The text goes in through standard input. Level M holds 2331 bytes at most, so the automatic
    // choice has to stay at L.
    const Run encoded = run({"encode", "-m", "3", "-o", out}, text);
    QCOMPARE(encoded.status, 0);
    const Run decoded = run({"decode", "--raw", "--details", out});
    // With --raw the details are not printed, so the output is the bytes and one line break. The
    // details are asked for separately in the next check, where the first five characters are
    // version, level and their tabs.
    QCOMPARE(decoded.raw, text + "\n");
    QCOMPARE(run({"decode", "--details", out}).out.left(5), QStringLiteral("40\tL\t"));
    QCOMPARE(readWithZbarimg(out), text + "\n");
    QCOMPARE(readWithZxing(out), text + "\n");
}

void CommandLineTest::shortChineseReadsBackEverywhere()
{
    // Readers guess the character set of short text without a designator (zbarimg takes these six
    // bytes for ISO-8859-1); non-ASCII UTF-8 is marked with ECI 26, so every reader agrees.
    const QString out = path("nihao.png");
    QCOMPARE(run({"encode", "-o", out, "你好"}).status, 0);
    QCOMPARE(run({"decode", out}).out, QStringLiteral("你好\n"));
    QProcess zbarimg;
    // Started without the binary setting that readWithZbarimg uses, so that zbarimg converts the
    // text itself and shows whether it follows the designator.
    zbarimg.start(QStringLiteral("zbarimg"), {"--quiet", "--raw", out});
    QVERIFY(zbarimg.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(zbarimg.readAllStandardOutput()), QStringLiteral("你好\n"));
    QCOMPARE(readWithZxing(out), QStringLiteral("你好\n").toUtf8());
    // The designator is not part of the bytes; a fixed interpretation still applies to them.
    QCOMPARE(run({"decode", "-e", "hex", out}).out, QStringLiteral("e4bda0e5a5bd\n"));
    QCOMPARE(run({"decode", "-e", "latin1", out}).out,
             QString::fromLatin1(QStringLiteral("你好").toUtf8()) + "\n");
    // GBK text stays without a designator, byte for byte the generation page's.
    const QString gbk = path("nihao-gbk.png");
    // Two characters of two bytes each, and the hex output must show just these four bytes.
    QCOMPARE(run({"encode", "-e", "gbk", "-o", gbk, "你好"}).status, 0);
    QCOMPARE(run({"decode", "-e", "hex", gbk}).out, QStringLiteral("c4e3bac3\n"));
}

void CommandLineTest::endlessInputIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input"); // standard input's file, "" for none
    QTest::addColumn<QString>("message");

    // The device sends zero bytes without end and without a line break. Waiting for either would
    // never finish, so the program must stop reading at its limit and say so.
    QTest::newRow("encode from /dev/zero")
        << QStringList{"encode", "-o", "{dir}/zero.png"} << "/dev/zero"
        << "more than 8192 bytes";
    QTest::newRow("batch of /dev/zero") << QStringList{"batch", "/dev/zero", "{dir}"} << ""
                                        << "line 1 is longer than 8192 bytes";
    QTest::newRow("decode names from /dev/zero") << QStringList{"decode", "-"} << "/dev/zero"
                                                 << "longer than 4096 bytes";
    // The overlong name is followed by a valid one. The command is refused as a whole instead of
    // skipping the first and going on.
    QTest::newRow("decode names with one long line")
        << QStringList{"decode", "-"} << "{dir}/long-names.txt"
        << "longer than 4096 bytes";
    QTest::newRow("batch of one long line") << QStringList{"batch", "{dir}/long.txt", "{dir}"} << ""
                                            << "line 2 is longer";
}

void CommandLineTest::endlessInputIsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(QString, message);
    QFile lines(path("long.txt"));
    QVERIFY(lines.open(QIODevice::WriteOnly));
    // The lines of 9000 and 5000 bytes exceed the limits of 8192 for a text and 4096 for a name.
    lines.write("short\n" + QByteArray(9000, 'x') + "\n");
    lines.close();
    QFile names(path("long-names.txt"));
    QVERIFY(names.open(QIODevice::WriteOnly));
    names.write(QByteArray(5000, 'n') + "\n" + path("long.txt").toUtf8() + "\n");
    names.close();
    // runProgram fills in the folder for arguments only, so the input file's name is completed
    // here. An empty name stays empty, and the program then gets an input that ends at once.
    input.replace(QStringLiteral("{dir}"), dir_.path());
    const Run result = runProgram(QStringLiteral(QRTOOL_EXECUTABLE), arguments, {}, input);
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(!QFile::exists(path("zero.png")));
    QVERIFY(QDir(dir_.path()).entryList({"batqr*.jpg"}).isEmpty());
}

void CommandLineTest::damagedPictures_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("kept"); // part of the file left

    QTest::newRow("jpeg cut in the middle") << "JPG" << 0.5;
    QTest::newRow("jpeg cut at the end") << "JPG" << 0.98;
    QTest::newRow("bmp cut in the middle") << "BMP" << 0.5;
    QTest::newRow("png cut in the middle") << "PNG" << 0.5;
}

void CommandLineTest::damagedPictures()
{
    QFETCH(QString, format);
    QFETCH(double, kept);
    QImage picture = WhitePicture(400, 300);
    PlaceCode(picture, CodePicture({"damaged", 4}), 60, 40);
    const QString name = path("damaged." + format.toLower());
    QVERIFY(picture.save(name, qPrintable(format)));
    QFile file(name);
    // Cutting keeps the start of the file, and with it the header: the picture is still recognised
    // and its full size announced, but the data run out early.
    QVERIFY(file.resize(qint64(file.size() * kept)));
    const Run result = run({"decode", name});
    QVERIFY2(result.err.contains("damaged"), qPrintable(result.err));
    QVERIFY(!result.err.contains("no code"));
    // A cut-off JPEG may still show the code in the part that is there; then it is printed.
    QCOMPARE(result.status, result.out.isEmpty() ? 2 : 0);
}

// A run-length (RLE8) BMP of width x height with a two-colour palette: runs of colour 0, one
// per line for the first lines, then the end-of-bitmap mark unless it is left out.
QByteArray RunLengthBmp(int width, int height, int lines, bool endMark)
{
    QByteArray runs;
    for (int line = 0; line < lines; ++line) {
        // The run length is one byte, so a line is split into runs of at most 255 pixels. A width
        // of 5000 takes 19 full runs and one of 155, 40 bytes in all.
        for (int left = width; left > 0; left -= 255)
            runs.append(char(std::min(left, 255))).append(char(0));
        // The marks contain zero bytes, so their length has to be given; as C strings they would
        // be empty.
        runs += QByteArray("\0\0", 2); // end of line
    }
    if (endMark)
        runs += QByteArray("\0\1", 2);
    // Writes a number with its lowest byte first, as BMP headers require. 5000 in four bytes
    // becomes 88 13 00 00.
    const auto le = [](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xFF);
        return out;
    };
    // The pixel data start after the file header of 14 bytes, the information header of 40 and two
    // palette entries of 4 bytes each, at byte 62.
    const int offset = 14 + 40 + 2 * 4;
    // The compression field of 1 announces RLE8 and the depth is 8 bits. The width and height are
    // written as asked, whether or not the runs fill them; that is what lets a small file announce
    // a large picture. Palette entry 0 is white, so the runs draw a blank page.
    return "BM" + le(quint32(offset + runs.size()), 4) + le(0, 4) + le(offset, 4) + le(40, 4) +
           le(quint32(width), 4) + le(quint32(height), 4) + le(1, 2) + le(8, 2) + le(1, 4) +
           le(quint32(runs.size()), 4) + le(2835, 4) + le(2835, 4) + le(2, 4) + le(2, 4) +
           QByteArray("\xff\xff\xff\0\0\0\0\0", 8) + runs;
}

void CommandLineTest::craftedDamagedPicturesAreSaid()
{
    const auto put = [this](const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // About 1 KB announcing 5000 x 5000 pixels, its data ending after a few lines.
    const QByteArray cutRle = RunLengthBmp(5000, 5000, 25, false);
    // 25 lines of 42 bytes and the 62 before them make 1112 bytes. The check keeps the sample
    // small, so that its announced size stays out of proportion to its data.
    QVERIFY(cutRle.size() < 2048);
    put("cut-rle.bmp", cutRle);
    const Run cut = run({"decode", path("cut-rle.bmp")});
    QCOMPARE(cut.status, 2);
    QVERIFY2(cut.err.contains("damaged"), qPrintable(cut.err));
    // The same with its end mark is a whole picture, only an empty one.
    put("whole-rle.bmp", RunLengthBmp(64, 64, 3, true));
    const Run whole = run({"decode", path("whole-rle.bmp")});
    // Status 1 is the answer for a picture without a code. Lines missing before the end mark are
    // allowed by the format, so the file must not be called damaged although just 3 of its 64
    // lines are there.
    QCOMPARE(whole.status, 1);
    QVERIFY2(!whole.err.contains("damaged"), qPrintable(whole.err));

    // A PNG whose IEND chunk is gone: the code in it is still read, and the damage said.
    QImage picture = WhitePicture(300, 300);
    PlaceCode(picture, CodePicture({"png end", 4}), 40, 40);
    QVERIFY(picture.save(path("whole.png"), "PNG"));
    QFile png(path("whole.png"));
    QVERIFY(png.open(QIODevice::ReadOnly));
    const QByteArray bytes = png.readAll();
    // An IEND chunk is 12 bytes: a length of zero, the name and the checksum. The check covers the
    // last eight and makes sure that cutting 12 removes exactly this chunk.
    QVERIFY(bytes.endsWith(QByteArray("IEND\xae\x42\x60\x82")));
    put("no-end.png", bytes.left(bytes.size() - 12));
    const Run noEnd = run({"decode", path("no-end.png"), path("whole.png")});
    QVERIFY2(noEnd.err.contains("damaged"), qPrintable(noEnd.err));
    // The intact file is decoded in the same run and must not be mentioned on standard error, so
    // the report belongs to the damaged file alone.
    QVERIFY2(!noEnd.err.contains("whole.png"), qPrintable(noEnd.err));
}

void CommandLineTest::largePictures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // part of standard error

    QTest::newRow("48 MP photo") << "photo" << 0 << "";
    // Cut off past the code, at 90 % of its rows: still read, and reported as damaged.
    QTest::newRow("48 MP photo cut off") << "cut photo" << 0 << "damaged picture";
    // 143 MP in a PNG of one bit a pixel: more than can be read in colour in the memory
    // allowed.
    QTest::newRow("beyond what can be read") << "huge png" << 2 << "too large to read";
}

void CommandLineTest::largePictures()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString name = path(kind == "huge png" ? "huge.png" : "large_photo.jpg");
    if (kind == "huge png") {
        // At one bit a pixel the picture takes about 18 MB here, while its 143 million pixels
        // would need several times that in colour. The file itself is small, as it is a single
        // even area, so its size on disk gives no warning.
        QImage huge(13000, 11000, QImage::Format_Mono);
        huge.fill(1);
        QVERIFY(huge.save(name));
    } else {
        QVERIFY(WritePhotoJpeg(name, 8000, 6000, 20261218,
                               {{CodePicture({"in a 48 MP photo", 4}), QPoint(4300, 2100)}}));
        if (kind == "cut photo") {
            QFile file(name);
            // The code starts at row 2100 of 6000, well before the part that is cut off, so its
            // rows remain complete.
            QVERIFY(file.resize(qint64(file.size() * 0.9)));
        }
    }
    const Run result = run({"decode", name});
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, status == 0 ? QStringLiteral("in a 48 MP photo\n") : QString());
    // Stricter than in decode: a row without a message requires standard error to be empty, so a
    // whole photo must be read without any complaint.
    if (!message.isEmpty())
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
    else
        QCOMPARE(result.err, QString());
}

void CommandLineTest::batchFailureIsNotSuccess()
{
    QVERIFY(QDir(dir_.path()).mkpath("partial"));
    QFile lines(path("partial.txt"));
    QVERIFY(lines.open(QIODevice::WriteOnly));
    // Version 1 at level H takes 7 bytes, so the first and third lines fit and the 40 bytes of the
    // second do not.
    lines.write("fits\n" + QByteArray(40, 'x') + "\nfit 2\n");
    lines.close();
    const Run result = run({"batch", "-v", "1", "-l", "H", path("partial.txt"), path("partial")});
    // One failed line makes the whole run a failure, and the summary moves to standard error. The
    // check for the third file shows that the batch went on after the failure instead of stopping
    // there.
    QCOMPARE(result.status, 2);
    QVERIFY2(!result.out.contains("成功"), qPrintable(result.out));
    QVERIFY2(result.err.contains("2 files written, 1 failed"), qPrintable(result.err));
    QVERIFY(QFile::exists(path("partial/batqr3.jpg")));
}

void CommandLineTest::manualPageAndCompletionFollowHelp()
{
    // A file that cannot be opened gives an empty string, which the check below turns into a
    // failure.
    const auto read = [](const QString& name) {
        QFile file(QStringLiteral(QRTOOL_SOURCE_DIR "/resources/desktop/") + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString manual = read("qrtool.1");
    const QString completion = read("qrtool.bash-completion");
    QVERIFY(!manual.isEmpty() && !completion.isEmpty());
    const QString help = run({"--help"}).out;
    // Matches two dashes, a lower-case letter and any further letters or dashes, so short options
    // and values are left out. The set removes repeats, as the help may name an option more than
    // once.
    const QRegularExpression longOption(QStringLiteral("--[a-z][a-z-]*"));
    QSet<QString> inHelp;
    for (const auto& match : longOption.globalMatch(help))
        inHelp.insert(match.captured());
    // Guards against a help text without options, with which the loops below would check little or
    // nothing and still pass.
    QVERIFY(inHelp.size() > 5);
    // Every option of the help is in the manual (written \-\- there) and in the completion.
    for (const QString& option : inHelp) {
        QVERIFY2(manual.contains(QString(option).replace("-", "\\-")), qPrintable(option));
        QVERIFY2(completion.contains(option), qPrintable(option));
    }
    // And neither documents an option the help does not know.
    QString manualPlain = manual;
    // The manual's escaped dashes are turned back into plain ones, so that one pattern finds the
    // options in both files.
    manualPlain.replace("\\-", "-");
    for (const QString& text : {manualPlain, completion})
        for (const auto& match : longOption.globalMatch(text))
            QVERIFY2(inHelp.contains(match.captured()), qPrintable(match.captured()));
    // The commands and the interpretations are the same everywhere.
    for (const char* word : {"decode", "encode", "batch", "sjis", "latin1", "utf8"}) {
        QVERIFY2(manual.contains(word), qPrintable(word));
        QVERIFY2(completion.contains(word), qPrintable(word));
        QVERIFY2(help.contains(word), qPrintable(word));
    }
}

void CommandLineTest::windowWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Without a command the program starts its window, with or without a picture to open. Both
    // ways must end in the same message when there is no display.
    QTest::newRow("no arguments") << QStringList{};
    QTest::newRow("a picture to open") << QStringList{"{dir}/one.jpg"};
}

void CommandLineTest::windowWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    const Run result = run(arguments);
    // A plain status of 2 also shows that the program ended by itself: Qt's own reaction to a
    // missing display is to abort, which run would report as -1.
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains("无法连接到图形界面") && result.err.contains("no display"),
             qPrintable(result.err));
    // The word comes from the advice Qt prints when it cannot load a platform plugin; it must not
    // reach the user next to the program's own message.
    QVERIFY(!result.err.contains("Reinstalling"));
}

void CommandLineTest::versionIsTheProjectVersion()
{
    // The version comes from the build, so the expected line follows the project's number without
    // a change here.
    const QString line = QStringLiteral("qrtool %1\n").arg(QStringLiteral(QRTOOL_PROJECT_VERSION));
    const Run version = run({"--version"});
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, line);
    QVERIFY(version.err.isEmpty());
    // The usage text opens with the same version.
    const Run help = run({"--help"});
    // section returns the first line without its line break, which is added again to match the
    // line above.
    QCOMPARE(help.out.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n'),
             "岚穹二维码工具 " + line);
}

// Makes a main with a QCoreApplication, so the test itself needs no display either; drawing into a
// QImage works without one. The include after it brings in the code that moc generates for the
// class, which is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"

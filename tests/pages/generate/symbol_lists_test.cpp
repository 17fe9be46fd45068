/*
 * Fills the four combo boxes with the Fill functions, selects entries and reads them back through
 * ChoiceOf. The text a box displays is the yardstick: the value read back has to agree with it, so
 * an entry whose text and value drift apart fails. Each test builds its own Lists, so a selection
 * made in one cannot reach the other.
 */
#include "pages/generate/symbol_lists.h"

#include <QComboBox>
#include <QTest>

// The lists show what is made: every entry, chosen, stands for the value its text names.
class SymbolListsTest : public QObject {
    Q_OBJECT

private slots:
    void defaultsAreAutomaticWithFivePixelsAndHanzi();
    void everyEntryStandsForWhatItShows();

private:
    struct Lists {
        QComboBox version, level, moduleSize, chinese;
        Lists()
        {
            FillVersionList(&version);
            FillLevelList(&level);
            FillModuleSizeList(&moduleSize);
            FillChineseEncodingList(&chinese);
        }
        // Reads the boxes anew on each call, so a test can move a selection and ask again.
        SymbolChoice choice() const { return ChoiceOf({&version, &level, &moduleSize, &chinese}); }
    };
};

void SymbolListsTest::defaultsAreAutomaticWithFivePixelsAndHanzi()
{
    const Lists lists;
    const SymbolChoice choice = lists.choice();
    QCOMPARE(choice.version, kAutomaticVersion);
    QCOMPARE(choice.level, LevelChoice::Automatic);
    QCOMPARE(choice.modulePixels, 5);
    QVERIFY(choice.hanzi);
    QCOMPARE(lists.moduleSize.currentText(), QStringLiteral("5"));
    QCOMPARE(lists.chinese.currentText().trimmed(), QStringLiteral("启用"));
}

void SymbolListsTest::everyEntryStandsForWhatItShows()
{
    Lists lists;
    // QR codes have versions 1 to 40, and the automatic entry makes 41.
    QCOMPARE(lists.version.count(), 41);
    for (int index = 0; index < lists.version.count(); ++index) {
        lists.version.setCurrentIndex(index);
        const int version = lists.choice().version;
        if (lists.version.currentText() == QStringLiteral("自动"))
            QCOMPARE(version, kAutomaticVersion);
        else
            QCOMPARE(QString::number(version), lists.version.currentText());
    }

    const struct {
        const char* shown;
        LevelChoice level;
    } levels[] = {{"自动选择", LevelChoice::Automatic},
                  {"低(7%)", LevelChoice::L},
                  {"中(15%)", LevelChoice::M},
                  {"强(25%)", LevelChoice::Q},
                  {"高(30%)", LevelChoice::H}};
    QCOMPARE(lists.level.count(), int(std::size(levels)));
    for (const auto& entry : levels) {
        // Finding the entry by its exact text leaves the order of the list free, while the wording
        // is fixed.
        lists.level.setCurrentIndex(lists.level.findText(QString::fromUtf8(entry.shown)));
        QCOMPARE(lists.choice().level, entry.level);
    }

    QCOMPARE(lists.moduleSize.count(), kLargestModulePixels);
    for (int index = 0; index < lists.moduleSize.count(); ++index) {
        lists.moduleSize.setCurrentIndex(index);
        QCOMPARE(QString::number(lists.choice().modulePixels), lists.moduleSize.currentText());
    }

    // The match is exact, so padding around this entry would keep it from being found.
    lists.chinese.setCurrentIndex(lists.chinese.findText(QStringLiteral("禁止")));
    QVERIFY(!lists.choice().hanzi);
}

QTEST_MAIN(SymbolListsTest)
#include "symbol_lists_test.moc"

// The engine against symbols made by an independent generator, one row of expected.tsv each:
// they catch a mistake that our encoder and our reader would otherwise share.

#include <QImage>
#include <QString>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode/decode_engine.h"
#include "tests/decode/gray_image.h"

namespace {

struct FixtureRow {
    std::string folder; // under the fixtures directory
    std::string file;
    int count = 0;
    std::vector<std::string> records; // "version/level/HEX"
};

std::string FixtureDir(const std::string& folder)
{
    return std::string(QRTOOL_FIXTURES_DIR) + "/" + folder + "/";
}

std::vector<FixtureRow> LoadRows(const std::string& folder)
{
    std::vector<FixtureRow> rows;
    std::ifstream in(FixtureDir(folder) + "expected.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        FixtureRow row;
        row.folder = folder;
        std::string count, records;
        std::getline(fields, row.file, '\t');
        std::getline(fields, count, '\t');
        std::getline(fields, records);
        row.count = std::stoi(count);
        std::istringstream each(records);
        for (std::string r; each >> r;)
            row.records.push_back(r);
        rows.push_back(row);
    }
    return rows;
}

class FixtureTable : public testing::TestWithParam<FixtureRow> {};

TEST_P(FixtureTable, DecodesAsExpected)
{
    const FixtureRow& row = GetParam();
    const QImage image(QString::fromStdString(FixtureDir(row.folder) + row.file));
    ASSERT_FALSE(image.isNull()) << row.file;
    const GrayImage gray = GrayFromQImage(image);

    const DecodeOutcome outcome = DecodeGray(gray.View(), 8);
    ASSERT_EQ(outcome.error, 0) << row.file;
    ASSERT_EQ(int(outcome.records.size()), row.count) << row.file;

    std::vector<std::string> got;
    for (const DecodeResult& record : outcome.records) {
        EXPECT_EQ(record.symbolType, DECODE_SYMBOL_QR);
        EXPECT_EQ(record.data[record.dataLength], 0) << "zero byte after the data";
        got.push_back(RecordText(record));
    }
    // The order of several records in one image is not significant.
    std::vector<std::string> expected = row.records;
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << row.file;
}

std::string RowName(const testing::TestParamInfo<FixtureRow>& info)
{
    std::string name = info.param.file.substr(0, info.param.file.find('.'));
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(QrModes, FixtureTable, testing::ValuesIn(LoadRows("qr-modes")), RowName);

// Light-on-dark symbols, plain, turned, mirrored, on a scaled dark screen and photographed.
INSTANTIATE_TEST_SUITE_P(Inverted, FixtureTable, testing::ValuesIn(LoadRows("inverted")), RowName);

// Hard geometry: paper tilted about 45 degrees, turned and tilted at once, curved paper,
// dot-styled modules, version 20 at under 3 pixels per module, scaled screens.
INSTANTIATE_TEST_SUITE_P(Geometry, FixtureTable, testing::ValuesIn(LoadRows("geometry")), RowName);

// One finder pattern destroyed (a sticker, a blot, a smear): read from the other two. A frame
// edge one module from one or two sides where the quiet zone should be.
INSTANTIATE_TEST_SUITE_P(Damaged, FixtureTable, testing::ValuesIn(LoadRows("damaged")), RowName);

} // namespace

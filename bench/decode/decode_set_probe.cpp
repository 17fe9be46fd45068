// Per-image reads of the synthetic sets, for looking into one kind: which images each reader
// reads, and the pictures of those ours misses (or all, with --all) written as PGM files.
//   ./decode_set_probe hard bulls_eye [out-dir] [--all]
// The set and seed are the benchmark's (seed 20261215, 30 images of each kind).

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <ZXing/ReadBarcode.h>

#include "bench/decode/synthetic_set.h"
#include "decode/decode_engine.h"
#include "decode/zbar_locator.h"

namespace {

// Gives how many expected texts were read at least once. The break stops a repeated read from
// counting twice, and reads that match nothing are ignored: expected {A, B} against got {A, A, C}
// gives 1.
int Count(const std::vector<std::string>& got, const std::vector<std::string>& expected)
{
    int n = 0;
    for (const auto& e : expected)
        for (const auto& g : got)
            if (g == e) {
                ++n;
                break;
            }
    return n;
}

// Binary PGM (P5): a text header, then one byte per pixel, row by row. The stream is opened in
// binary mode so that no pixel byte is translated as a line end. ofstream creates no folders, so
// the directory must exist.
void WritePgm(const std::string& path, const GrayImage& image)
{
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.pixels.data()),
              std::streamsize(image.pixels.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: decode_set_probe seeded|hard KIND [OUT-DIR] [--all]\n");
        return 2;
    }
    const bool hard = std::strcmp(argv[1], "hard") == 0;
    const std::string kind = argv[2], dir = argc > 3 ? argv[3] : "";
    const bool all = argc > 4 && std::strcmp(argv[4], "--all") == 0;
    const int kinds = hard ? int(Spoil::HardCount) - int(Spoil::Inverted) : int(Spoil::Count);
    // The whole set is built even for one kind, because its images draw in turn from shared random
    // generators; making fewer would change the pictures. Kinds are dealt round robin, so 30 *
    // kinds gives 30 of each.
    const auto set =
        hard ? MakeHardSyntheticSet(20261215, 30 * kinds) : MakeSyntheticSet(20261215, 270);
    int index = 0, ours = 0, zbar = 0, zxing = 0, symbols = 0;
    for (const auto& item : set) {
        // Counted before the kind filter, so the number printed and used in the file name is the
        // image's place in the whole set.
        ++index;
        if (kind != SpoilName(item.spoil))
            continue;
        std::vector<std::string> got;
        for (const auto& r : DecodeGray(item.image.View()).records)
            got.emplace_back(r.data, std::size_t(r.dataLength));
        std::vector<ZbarSymbol> located;
        LocateWithZbar(item.image.pixels.data(), item.image.width, item.image.height, located);
        std::vector<std::string> zgot;
        for (const auto& s : located)
            zgot.push_back(s.data);
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        std::vector<std::string> xgot;
        // Raw bytes are compared rather than text(), which would bring in a character set
        // conversion.
        for (const auto& r :
             ZXing::ReadBarcodes(ZXing::ImageView(item.image.pixels.data(), item.image.width,
                                                  item.image.height, ZXing::ImageFormat::Lum),
                                 hints))
            if (r.isValid())
                xgot.emplace_back(r.bytes().begin(), r.bytes().end());
        const int o = Count(got, item.texts), z = Count(zgot, item.texts),
                  x = Count(xgot, item.texts), n = int(item.texts.size());
        ours += o, zbar += z, zxing += x, symbols += n;
        // Behind means fewer than the better of the other two: ours 1, zbar 2, zxing 0 is marked,
        // 1, 1, 0 is not.
        std::printf("%4d  of %d: ours %d  zbar %d  zxing %d%s\n", index, n, o, z, x,
                    o < std::max(z, x) ? "  <- behind" : "");
        if (!dir.empty() && (all || o < n))
            WritePgm(dir + "/" + kind + "_" + std::to_string(index) + ".pgm", item.image);
    }
    std::printf("%s: %d symbols, ours %d, zbar %d, zxing %d\n", kind.c_str(), symbols, ours, zbar,
                zxing);
    return 0;
}

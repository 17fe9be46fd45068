// One read of one frame, for counting a reader's instructions with callgrind, which stays
// steady while other work loads the machine (wall-clock times do not):
//   valgrind --tool=callgrind --toggle-collect='DecodeGray*' ./decode_cost_probe spoiled_2px ours
//   valgrind --tool=callgrind --toggle-collect='ZXing::ReadBarcodes*' ... zxing
// Frames: blank, one_code, noise, spoiled_<n>px, spoiled_<n>px_erased (1280 x 1024), and
// large_photo: a 5600 x 5600 photo-like picture with one small code, which ours reads as the
// picture layer does (scaled, then in tiles):
//   valgrind --tool=callgrind --toggle-collect='DecodeGrayPicture*' ... large_photo ours
// The seeded sets of the benchmark (seed 20261215), `set` or `hard`, are read kind by kind; each
// kind is one call of ReadKind, so that callgrind gives one profile per kind:
//   valgrind --tool=callgrind --toggle-collect='DecodeGray*' --dump-after='*ReadKind*'
//       ./decode_cost_probe hard ours    (one command line)
// `hard/<kind>` reads that kind alone (curved, dots, ... as the benchmark names them). libzbar
// alone is the reader `zbar` (--toggle-collect='LocateWithZbar*'). A third argument names a file
// that keeps the made set for the next run (see SeededSet).
// With a count after the reader, a frame is read that many times in a row and the median and
// fastest wall-clock times are printed: consecutive calls, as a camera or a script makes them,
// pay for the working memory each call takes afresh, which the benchmark's fastest call hides.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <ZXing/ReadBarcode.h>

#include "bench/decode/synthetic_set.h"
#include "capture/picture/picture_decode.h"
#include "decode/decode_engine.h"
#include "decode/zbar_locator.h"
#include "tests/common/picture_samples.h"

namespace {

bool MakeFrame(const std::string& name, GrayImage& frame)
{
    if (name == "blank" || name == "one_code") {
        frame = MakeCameraFrame(1280, 1024, name == "one_code", 11);
        return true;
    }
    if (name == "large_photo") {
        QImage picture = PhotoLikePicture(5600, 5600, 7);
        PlaceCode(picture, CodePicture({"one small code", 3}), 2900, 3100);
        frame = GrayFromQImage(GrayPicture(picture));
        return true;
    }
    if (name == "noise") {
        frame = MakeNoisyCameraFrame(1280, 1024, 3);
        return true;
    }
    int module = 0;
    char erased[16] = {0};
    if (std::sscanf(name.c_str(), "spoiled_%dpx_%15s", &module, erased) >= 1 && module > 0) {
        frame = MakeSpoiledCodesFrame(1280, 1024, module, std::strcmp(erased, "erased") == 0, 5);
        return true;
    }
    return false;
}

std::vector<std::string> Read(const GrayImage& frame, const std::string& reader, int maxResults)
{
    std::vector<std::string> texts;
    if (reader == "zxing") {
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        for (const auto& r :
             ZXing::ReadBarcodes(ZXing::ImageView(frame.pixels.data(), frame.width, frame.height,
                                                  ZXing::ImageFormat::Lum),
                                 hints))
            if (r.isValid())
                texts.emplace_back(r.bytes().begin(), r.bytes().end());
    } else if (reader == "zbar") {
        std::vector<ZbarSymbol> symbols;
        LocateWithZbar(frame.pixels.data(), frame.width, frame.height, symbols);
        for (const auto& s : symbols)
            texts.push_back(s.data);
    } else {
        for (const auto& r : DecodeGray(frame.View(), maxResults).records)
            texts.emplace_back(r.data, std::size_t(r.dataLength));
    }
    return texts;
}

// The symbols of one kind read correctly, each expected text counted once; the images with a
// symbol missed are named on stderr, by their place in the kind. Not inlined: its return is
// where callgrind dumps the profile of one kind.
[[gnu::noinline]] int ReadKind(const std::vector<const SyntheticImage*>& images,
                               const std::string& reader)
{
    int correct = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const SyntheticImage* item = images[i];
        std::multiset<std::string> left(item->texts.begin(), item->texts.end());
        for (const auto& text : Read(item->image, reader, 8)) {
            const auto it = left.find(text);
            if (it != left.end())
                left.erase(it), ++correct;
        }
        if (!left.empty())
            std::fprintf(stderr, "  missed: image %zu, %zu of %zu symbols\n", i, left.size(),
                         item->texts.size());
    }
    return correct;
}

// The seeded set as the benchmark makes it. Under callgrind making it takes minutes: with a
// `cache` file named, it is read from there when that file exists, and written there otherwise.
std::vector<SyntheticImage> SeededSet(bool hard, const std::string& cache)
{
    const auto readInt = [](std::FILE* f) {
        std::int32_t v = 0;
        return std::fread(&v, sizeof v, 1, f) == 1 ? v : -1;
    };
    const auto writeInt = [](std::FILE* f, std::int32_t v) { std::fwrite(&v, sizeof v, 1, f); };
    std::vector<SyntheticImage> set;
    if (!cache.empty()) {
        if (std::FILE* f = std::fopen(cache.c_str(), "rb")) {
            for (std::int32_t spoil; (spoil = readInt(f)) >= 0;) {
                SyntheticImage item;
                item.spoil = Spoil(spoil);
                item.image.width = readInt(f), item.image.height = readInt(f);
                item.image.pixels.resize(std::size_t(item.image.width) * item.image.height);
                if (std::fread(item.image.pixels.data(), 1, item.image.pixels.size(), f) !=
                    item.image.pixels.size())
                    break;
                for (std::int32_t n = readInt(f); n > 0; --n) {
                    std::string text(std::size_t(std::max(readInt(f), 0)), '\0');
                    if (std::fread(text.data(), 1, text.size(), f) != text.size())
                        break;
                    item.texts.push_back(text);
                }
                set.push_back(std::move(item));
            }
            std::fclose(f);
            return set;
        }
    }
    const std::uint32_t seed = 20261215;
    set = hard ? MakeHardSyntheticSet(seed, 30 * (int(Spoil::HardCount) - int(Spoil::Inverted)))
               : MakeSyntheticSet(seed, 270);
    if (!cache.empty()) {
        if (std::FILE* f = std::fopen(cache.c_str(), "wb")) {
            for (const auto& item : set) {
                writeInt(f, std::int32_t(item.spoil));
                writeInt(f, item.image.width), writeInt(f, item.image.height);
                std::fwrite(item.image.pixels.data(), 1, item.image.pixels.size(), f);
                writeInt(f, std::int32_t(item.texts.size()));
                for (const auto& text : item.texts) {
                    writeInt(f, std::int32_t(text.size()));
                    std::fwrite(text.data(), 1, text.size(), f);
                }
            }
            std::fclose(f);
        }
    }
    return set;
}

// `set`, `hard`, or one kind of either as `set/<kind>`, `hard/<kind>`.
bool ReadSet(const std::string& name, const std::string& reader, const std::string& cache)
{
    const std::string setName = name.substr(0, name.find('/'));
    if (setName != "set" && setName != "hard")
        return false;
    const std::string only = name.size() > setName.size() ? name.substr(setName.size() + 1) : "";
    const auto set = SeededSet(setName == "hard", cache);
    std::map<std::string, std::vector<const SyntheticImage*>> byKind;
    for (const auto& item : set)
        if (only.empty() || only == SpoilName(item.spoil))
            byKind[SpoilName(item.spoil)].push_back(&item);
    if (byKind.empty())
        return false;
    for (const auto& [kind, images] : byKind) {
        int symbols = 0;
        for (const auto* item : images)
            symbols += int(item->texts.size());
        const int correct = ReadKind(images, reader);
        std::printf("%s %s: %d of %d read\n", kind.c_str(), reader.c_str(), correct, symbols);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    GrayImage frame;
    if ((argc == 3 || argc == 4) && ReadSet(argv[1], argv[2], argc == 4 ? argv[3] : ""))
        return 0;
    const int repeats = argc == 4 ? std::atoi(argv[3]) : 1;
    if (argc < 3 || argc > 4 || repeats < 1 || !MakeFrame(argv[1], frame)) {
        std::fprintf(stderr, "usage: decode_cost_probe FRAME|set[/KIND]|hard[/KIND] "
                             "ours|zxing|zbar [SET_CACHE|REPEATS]\n");
        return 2;
    }
    const auto readOnce = [&]() -> int {
        if (std::strcmp(argv[2], "zxing") == 0 || std::strcmp(argv[2], "zbar") == 0)
            return int(Read(frame, argv[2], DECODE_MAX_SYMBOLS).size());
        if (frame.width > DECODE_MAX_WIDTH || frame.height > DECODE_MAX_HEIGHT) {
            const QImage gray(frame.pixels.data(), frame.width, frame.height, frame.width,
                              QImage::Format_Grayscale8);
            return int(DecodeGrayPicture(gray, DECODE_MAX_SYMBOLS).records.size());
        }
        return int(DecodeGray(frame.View(), DECODE_MAX_SYMBOLS).records.size());
    };
    int found = 0;
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        found = readOnce();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    if (repeats > 1) {
        std::sort(ms.begin(), ms.end());
        std::printf("%s %s: median %.2f ms, fastest %.2f ms of %d reads\n", argv[1], argv[2],
                    ms[ms.size() / 2], ms.front(), repeats);
    }
    std::printf("%s %s: %d found\n", argv[1], argv[2], found);
    return 0;
}

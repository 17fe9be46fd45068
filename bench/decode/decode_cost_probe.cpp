// One read of one frame, for counting a reader's instructions with callgrind, which stays
// steady while other work loads the machine (wall-clock times do not):
//   valgrind --tool=callgrind --toggle-collect='DecodeGray*' ./decode_cost_probe spoiled_2px ours
//   valgrind --tool=callgrind --toggle-collect='ZXing::ReadBarcodes*' ... zxing
// Frames: blank, one_code, noise, spoiled_<n>px, spoiled_<n>px_erased (1280 x 1024).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <ZXing/ReadBarcode.h>

#include "bench/decode/synthetic_set.h"
#include "decode/decode_engine.h"

namespace {

bool MakeFrame(const std::string& name, GrayImage& frame)
{
    if (name == "blank" || name == "one_code") {
        frame = MakeCameraFrame(1280, 1024, name == "one_code", 11);
        return true;
    }
    if (name == "noise") {
        frame = MakeCameraFrame(1280, 1024, true, 11);
        std::mt19937 rng(3);
        std::normal_distribution<double> noise(0, 40);
        for (auto& p : frame.pixels)
            p = static_cast<unsigned char>(std::clamp(p + noise(rng), 0.0, 255.0));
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

} // namespace

int main(int argc, char** argv)
{
    GrayImage frame;
    if (argc != 3 || !MakeFrame(argv[1], frame)) {
        std::fprintf(stderr, "usage: decode_cost_probe FRAME ours|zxing\n");
        return 2;
    }
    int found = 0;
    if (std::strcmp(argv[2], "zxing") == 0) {
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        found = int(ZXing::ReadBarcodes(ZXing::ImageView(frame.pixels.data(), frame.width,
                                                         frame.height, ZXing::ImageFormat::Lum),
                                        hints)
                        .size());
    } else {
        found = int(DecodeGray(frame.View(), DECODE_MAX_SYMBOLS).records.size());
    }
    std::printf("%s %s: %d found\n", argv[1], argv[2], found);
    return 0;
}

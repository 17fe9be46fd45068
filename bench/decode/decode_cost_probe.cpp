// One read of one frame, for counting a reader's instructions with callgrind, which stays
// steady while other work loads the machine (wall-clock times do not):
//   valgrind --tool=callgrind --toggle-collect='DecodeGray*' ./decode_cost_probe spoiled_2px ours
//   valgrind --tool=callgrind --toggle-collect='ZXing::ReadBarcodes*' ... zxing
// Frames: blank, one_code, noise, spoiled_<n>px, spoiled_<n>px_erased (1280 x 1024), and
// large_photo: a 5600 x 5600 photo-like picture with one small code, which ours reads as the
// picture layer does (scaled, then in tiles):
//   valgrind --tool=callgrind --toggle-collect='DecodeGrayPicture*' ... large_photo ours

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <ZXing/ReadBarcode.h>

#include "bench/decode/synthetic_set.h"
#include "capture/picture/picture_decode.h"
#include "decode/decode_engine.h"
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
    } else if (frame.width > DECODE_MAX_WIDTH || frame.height > DECODE_MAX_HEIGHT) {
        const QImage gray(frame.pixels.data(), frame.width, frame.height, frame.width,
                          QImage::Format_Grayscale8);
        found = int(DecodeGrayPicture(gray, DECODE_MAX_SYMBOLS).records.size());
    } else {
        found = int(DecodeGray(frame.View(), DECODE_MAX_SYMBOLS).records.size());
    }
    std::printf("%s %s: %d found\n", argv[1], argv[2], found);
    return 0;
}

/*
 * Turns JPEG bytes into gray pixels with libjpeg and hands those pixels to two separate QR
 * readers. Both JPEG entry points end in Decompress, where a libjpeg error jumps back to a setjmp
 * point and becomes a false result, then nullopt. The readers return raw bytes, so callers can
 * compare them with the input without any character conversion.
 */
#include "test_decoders.h"

#include "tests/common/zbar_scan.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
// Must stand before the ZXing include, because a macro defined later has no effect on that header.
#define ZX_USE_UTF8 1

#include <ZXing/ReadBarcode.h>

namespace {

// The base has to stay the first member: libjpeg keeps only a pointer to it, and JumpOnError casts
// that pointer back to the whole struct to reach the jump buffer.
struct ErrorJump {
    jpeg_error_mgr base;
    std::jmp_buf back;
};

// libjpeg requires that error_exit does not return, so this leaves through the jump.
[[noreturn]] void JumpOnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->back, 1);
}

void Silent(j_common_ptr) {}

// C-style frame: nothing with a destructor lives across the jump.
bool Decompress(const std::uint8_t* data, std::size_t size, GrayImage* image)
{
    jpeg_decompress_struct cinfo;
    ErrorJump errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpOnError;
    errors.base.output_message = Silent;
    // Returns 0 when the jump point is set and 1 when JumpOnError comes back here. It is set
    // before the first call that can report an error.
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Colour images are refused rather than converted to gray.
    if (cinfo.num_components != 1 || cinfo.jpeg_color_space != JCS_GRAYSCALE) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    image->width = int(cinfo.output_width);
    image->height = int(cinfo.output_height);
    image->pixels.resize(std::size_t(image->width) * image->height);
    // Each read advances output_scanline, which both ends the loop and selects the target row.
    // Rows are packed without padding: at width 100, scanline 3 starts at byte 300.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image->pixels.data() + std::size_t(cinfo.output_scanline) * image->width;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

std::optional<GrayImage> ReadGrayJpeg(const std::vector<std::uint8_t>& jpeg)
{
    GrayImage image;
    // A failure midway can leave the image partly filled; it is dropped here.
    if (jpeg.empty() || !Decompress(jpeg.data(), jpeg.size(), &image))
        return std::nullopt;
    return image;
}

std::optional<GrayImage> ReadGrayJpegFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    return ReadGrayJpeg(bytes);
}

std::vector<std::string> DecodeWithZbar(const GrayImage& image)
{
    return ScanQrWithZbar(image.pixels.data(), image.width, image.height);
}

namespace {

std::vector<std::string> ZxingRead(const GrayImage& image, bool pure)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(!pure);
    hints.setIsPure(pure);
    const ZXing::ImageView view(image.pixels.data(), image.width, image.height,
                                ZXing::ImageFormat::Lum);
    std::vector<std::string> found;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid())
            found.emplace_back(result.bytes().begin(), result.bytes().end());
    return found;
}

} // namespace

std::vector<std::string> DecodeWithZxing(const GrayImage& image)
{
    // zxing-cpp 1.4's finder search misses some version-40 symbols drawn with 2-pixel modules;
    // its reader for pure (unrotated, unframed) symbols, which is what we draw, reads them.
    std::vector<std::string> found = ZxingRead(image, false);
    // The pure reader runs only when the normal search found nothing, so results are never merged.
    if (found.empty())
        found = ZxingRead(image, true);
    return found;
}

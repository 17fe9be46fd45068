#include "capture/picture/jpeg_gray.h"

#include <QIODevice>

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through error_exit, which by default ends the process; this one
// jumps back to the reading function, and warnings are not printed.
struct JumpingErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf back;
};

[[noreturn]] void JumpBack(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JumpingErrorManager*>(cinfo->err)->back, 1);
}

void Quiet(j_common_ptr) {}

// Compressed bytes from a Qt device, a block at a time.
struct DeviceSource {
    jpeg_source_mgr base;
    QIODevice* device;
    JOCTET block[65536];
};

void StartSource(j_decompress_ptr) {}

boolean FillBlock(j_decompress_ptr cinfo)
{
    auto& source = *reinterpret_cast<DeviceSource*>(cinfo->src);
    qint64 got = source.device->read(reinterpret_cast<char*>(source.block), sizeof source.block);
    if (got <= 0) {
        // The data ends early: an end-of-image marker lets libjpeg finish with what it has.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source.block[0] = 0xFF;
        source.block[1] = JPEG_EOI;
        got = 2;
    }
    source.base.next_input_byte = source.block;
    source.base.bytes_in_buffer = std::size_t(got);
    return TRUE;
}

void SkipBytes(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr& source = *cinfo->src;
    while (count > long(source.bytes_in_buffer)) {
        count -= long(source.bytes_in_buffer);
        FillBlock(cinfo);
    }
    if (count > 0) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= std::size_t(count);
    }
}

void EndSource(j_decompress_ptr) {}

// Decompresses into out. Plain C-style on purpose: no object with a destructor lives in this
// frame, so the jump back from an error skips nothing; out lives in the caller's.
JpegGrayStatus Decompress(QIODevice& device, qint64 maxPixels, QImage& out)
{
    jpeg_decompress_struct cinfo;
    JumpingErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpBack;
    errors.base.output_message = Quiet;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&cinfo);
        return JpegGrayStatus::Damaged;
    }
    jpeg_create_decompress(&cinfo);
    DeviceSource source;
    source.base.init_source = StartSource;
    source.base.fill_input_buffer = FillBlock;
    source.base.skip_input_data = SkipBytes;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = EndSource;
    source.base.bytes_in_buffer = 0;
    source.base.next_input_byte = nullptr;
    source.device = &device;
    cinfo.src = &source.base;
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);
        return JpegGrayStatus::NotGray;
    }
    cinfo.out_color_space = JCS_GRAYSCALE;
    // The largest of full, half, quarter and eighth size that fits; libjpeg reduces in its
    // transform, without ever holding the full size.
    cinfo.scale_num = 1;
    for (cinfo.scale_denom = 1;; cinfo.scale_denom *= 2) {
        jpeg_calc_output_dimensions(&cinfo);
        if (qint64(cinfo.output_width) * cinfo.output_height <= maxPixels)
            break;
        if (cinfo.scale_denom == 8) {
            jpeg_destroy_decompress(&cinfo);
            return JpegGrayStatus::TooLarge;
        }
    }
    out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_Grayscale8);
    if (out.isNull()) {
        jpeg_destroy_decompress(&cinfo);
        return JpegGrayStatus::TooLarge;
    }
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return JpegGrayStatus::Read;
}

} // namespace

JpegGray ReadJpegGray(QIODevice& device, qint64 maxPixels)
{
    JpegGray read;
    read.status = Decompress(device, maxPixels, read.gray);
    if (read.status != JpegGrayStatus::Read)
        read.gray = QImage();
    return read;
}

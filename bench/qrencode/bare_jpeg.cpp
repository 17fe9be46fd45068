/*
 * Compresses one square gray raster in a single libjpeg pass, row by row; the caller opens and
 * closes the file.
 */
#include "bare_jpeg.h"

#include <jpeglib.h>

void BareCompress(const std::vector<std::uint8_t>& pixels, int side, std::FILE* file,
                  unsigned char** memory, unsigned long* memorySize)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    if (file)
        jpeg_stdio_dest(&cinfo, file);
    else
        jpeg_mem_dest(&cinfo, memory, memorySize);
    cinfo.image_width = JDIMENSION(side);
    cinfo.image_height = JDIMENSION(side);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality
    // tables, so jpeg_set_quality has to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 98, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < side; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + std::size_t(y) * side);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
}

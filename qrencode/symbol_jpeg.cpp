#include "qrencode/symbol_jpeg.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include <jpeglib.h>

#include <jerror.h>

#include "platform/atomic_file.h"
#include "qrencode/core/qr_tables.h"

namespace {

// The largest picture side libjpeg accepts.
constexpr int kMaxJpegSide = 65500;

bool HoldsSymbol(const QrSymbol& symbol)
{
    const int size = symbol.rows;
    return size == symbol.width && size >= SymbolSize(QrMinVersion) &&
           size <= SymbolSize(QrMaxVersion) && (size - 17) % 4 == 0;
}

bool ValidRequest(const QrSymbol* symbol, int moduleSize)
{
    return symbol && HoldsSymbol(*symbol) && moduleSize >= 1 &&
           moduleSize <= kMaxJpegSide / SymbolImageSide(symbol->width, 1);
}

// One module per byte with the quiet zone: 0 dark, 255 light.
std::vector<std::uint8_t> ModuleRaster(const QrSymbol& symbol)
{
    const int quiet = QuietZoneModules(symbol.width);
    const int side = symbol.width + 2 * quiet;
    std::vector<std::uint8_t> raster(std::size_t(side) * side, 255);
    for (int y = 0; y < symbol.rows; ++y) {
        const unsigned char* packed = symbol.moduleRows[y];
        std::uint8_t* out = raster.data() + std::size_t(y + quiet) * side + quiet;
        for (int x = 0, byte = 0, bit = 0; x < symbol.width; ++x) {
            out[x] = std::uint8_t(((packed[byte] >> bit) & 1) - 1); // dark 0, light 255
            if (++bit == QrModulesPerByte) {
                bit = 0;
                ++byte;
            }
        }
    }
    return raster;
}

// Widens one raster row to pixels.
void WidenRow(const std::uint8_t* modules, int modulesPerRow, int moduleSize, std::uint8_t* pixels)
{
    for (int x = 0; x < modulesPerRow; ++x) {
        std::memset(pixels, modules[x], std::size_t(moduleSize));
        pixels += moduleSize;
    }
}

// libjpeg reports fatal errors through error_exit, which by default ends the process; this one
// jumps back to the compressing function instead, and messages are not printed.
struct JumpingErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf back;
};

[[noreturn]] void JumpBack(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<JumpingErrorManager*>(cinfo->err);
    std::longjmp(manager->back, 1);
}

void Quiet(j_common_ptr) {}

// A source of pixel rows: either a full raster or module rows widened on the fly.
struct RowSource {
    const std::uint8_t* raster = nullptr;  // full pixel raster, or
    const std::uint8_t* modules = nullptr; // module raster widened row by row
    int modulesPerRow = 0;
    int moduleSize = 1;
    std::uint8_t* rowBuffer = nullptr; // side bytes, for the widened rows
};

// Compressed bytes straight into a caller's vector, which keeps its capacity between calls.
struct VectorDestination {
    jpeg_destination_mgr base;
    std::vector<std::uint8_t>* out;
};

constexpr std::size_t kFirstOutputBytes = 16384;

// Grows the vector to `bytes`; false when memory is exhausted (no exception may cross libjpeg).
bool GrowTo(VectorDestination& d, std::size_t bytes)
{
    try {
        d.out->resize(bytes);
        return true;
    } catch (...) {
        return false;
    }
}

void StartVector(j_compress_ptr cinfo)
{
    auto& d = *reinterpret_cast<VectorDestination*>(cinfo->dest);
    const std::size_t start = std::max(d.out->capacity(), kFirstOutputBytes);
    if (!GrowTo(d, start))
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    d.base.next_output_byte = d.out->data();
    d.base.free_in_buffer = d.out->size();
}

boolean GrowVector(j_compress_ptr cinfo)
{
    auto& d = *reinterpret_cast<VectorDestination*>(cinfo->dest);
    const std::size_t used = d.out->size(); // libjpeg calls this only when the buffer is full
    if (!GrowTo(d, 2 * used))
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    d.base.next_output_byte = d.out->data() + used;
    d.base.free_in_buffer = d.out->size() - used;
    return TRUE;
}

void FinishVector(j_compress_ptr cinfo)
{
    auto& d = *reinterpret_cast<VectorDestination*>(cinfo->dest);
    d.out->resize(d.out->size() - d.base.free_in_buffer);
}

// Where the compressed bytes go.
struct Destination {
    std::vector<std::uint8_t>* memory = nullptr;
};

// Compresses side x side pixels. Plain C-style on purpose: no object with a destructor lives in
// this frame, so the jump back from an error skips nothing.
bool Compress(const RowSource& source, int side, Destination& destination)
{
    jpeg_compress_struct cinfo;
    JumpingErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpBack;
    errors.base.output_message = Quiet;
    if (setjmp(errors.back)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    VectorDestination vector;
    vector.base.init_destination = StartVector;
    vector.base.empty_output_buffer = GrowVector;
    vector.base.term_destination = FinishVector;
    vector.out = destination.memory;
    cinfo.dest = &vector.base;
    cinfo.image_width = JDIMENSION(side);
    cinfo.image_height = JDIMENSION(side);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, QrJpegQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    if (source.raster) {
        for (int y = 0; y < side; ++y) {
            JSAMPROW row = const_cast<JSAMPROW>(source.raster + std::size_t(y) * side);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
    } else {
        JSAMPROW row = source.rowBuffer;
        for (int my = 0; my < source.modulesPerRow; ++my) {
            WidenRow(source.modules + std::size_t(my) * source.modulesPerRow, source.modulesPerRow,
                     source.moduleSize, source.rowBuffer);
            for (int k = 0; k < source.moduleSize; ++k)
                jpeg_write_scanlines(&cinfo, &row, 1);
        }
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool CompressSymbol(const QrSymbol& symbol, int moduleSize, Destination& destination)
{
    const std::vector<std::uint8_t> modules = ModuleRaster(symbol);
    const int modulesPerRow = symbol.width + 2 * QuietZoneModules(symbol.width);
    std::vector<std::uint8_t> rowBuffer(std::size_t(modulesPerRow) * moduleSize);
    RowSource source;
    source.modules = modules.data();
    source.modulesPerRow = modulesPerRow;
    source.moduleSize = moduleSize;
    source.rowBuffer = rowBuffer.data();
    return Compress(source, modulesPerRow * moduleSize, destination);
}

std::string ExecutableDirectory()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

std::mutex defaultPathLock;
std::string& DefaultPathStorage()
{
    static std::string path = ExecutableDirectory() + "/qr.jpg";
    return path;
}

} // namespace

std::vector<std::uint8_t> RenderSymbolPixels(const QrSymbol& symbol, int moduleSize)
{
    if (!ValidRequest(&symbol, moduleSize))
        return {};
    const std::vector<std::uint8_t> modules = ModuleRaster(symbol);
    const int modulesPerRow = symbol.width + 2 * QuietZoneModules(symbol.width);
    const int side = modulesPerRow * moduleSize;
    std::vector<std::uint8_t> pixels(std::size_t(side) * side);
    for (int my = 0; my < modulesPerRow; ++my) {
        std::uint8_t* first = pixels.data() + std::size_t(my) * moduleSize * side;
        WidenRow(modules.data() + std::size_t(my) * modulesPerRow, modulesPerRow, moduleSize,
                 first);
        for (int k = 1; k < moduleSize; ++k)
            std::memcpy(first + std::size_t(k) * side, first, std::size_t(side));
    }
    return pixels;
}

bool CompressGrayJpeg(const std::uint8_t* pixels, int side, std::vector<std::uint8_t>& jpeg)
{
    jpeg.clear();
    if (!pixels || side < 1 || side > kMaxJpegSide)
        return false;
    RowSource source;
    source.raster = pixels;
    Destination destination;
    destination.memory = &jpeg;
    const bool ok = Compress(source, side, destination);
    if (!ok)
        jpeg.clear();
    return ok;
}

int WriteSymbolJpegToMemory(const QrSymbol* symbol, int moduleSize, std::vector<std::uint8_t>& jpeg)
{
    jpeg.clear();
    if (!ValidRequest(symbol, moduleSize))
        return 0;
    Destination destination;
    destination.memory = &jpeg;
    const bool ok = CompressSymbol(*symbol, moduleSize, destination);
    if (!ok)
        jpeg.clear();
    return ok ? 1 : 0;
}

namespace {

int WriteSymbolJpegAs(const QrSymbol* symbol, int moduleSize, const std::string& target,
                      FileRole role)
{
    if (!ValidRequest(symbol, moduleSize) || target.empty()) {
        errno = EINVAL;
        return 0;
    }
    // Compressed in memory first, so the file is written whole or not at all; the buffer keeps
    // its capacity from one picture to the next.
    thread_local std::vector<std::uint8_t> jpeg;
    if (WriteSymbolJpegToMemory(symbol, moduleSize, jpeg) != 1) {
        errno = ENOMEM;
        return 0;
    }
    const int error = WriteFileAtomically(target, {{jpeg.data(), jpeg.size()}}, role);
    errno = error;
    return error == 0 ? 1 : 0;
}

} // namespace

int WriteSymbolJpeg(const QrSymbol* symbol, int moduleSize, const char* path)
{
    const std::string target = path ? std::string(path) : DefaultSymbolJpegPath();
    return WriteSymbolJpegAs(symbol, moduleSize, target, FileRole::WorkingFile);
}

int WriteUserSymbolJpeg(const QrSymbol* symbol, int moduleSize, const char* path)
{
    return WriteSymbolJpegAs(symbol, moduleSize, path ? std::string(path) : std::string(),
                             FileRole::UserFile);
}

void SetDefaultSymbolJpegPath(const char* path)
{
    std::lock_guard lock(defaultPathLock);
    DefaultPathStorage() = path ? path : "";
}

std::string DefaultSymbolJpegPath()
{
    // A copy: another thread may set a new path as soon as the lock is let go.
    std::lock_guard lock(defaultPathLock);
    return DefaultPathStorage();
}

#include "decode/gray_frame.h"

#include <cstdint>

namespace {

// Largest sides worth preparing: beyond the engine's limits even after stride rounding the
// frame could never be decoded, and the sizes below keep every product within range.
constexpr long long kMaxSide = 1 << 16;

unsigned Expand5(unsigned v)
{
    return (v << 3) | (v >> 2);
}

// The three products of the gray formula for every byte value, computed once. Looking them up
// gives bit-for-bit the doubles that the multiplications give, so the sums and the truncation,
// done in the same order, give the same gray values at a fraction of the cost per pixel.
struct ChannelProducts {
    double blue[256];
    double green[256];
    double red[256];

    ChannelProducts()
    {
        for (unsigned v = 0; v < 256; ++v) {
            blue[v] = v * 0.114;
            green[v] = v * 0.587;
            red[v] = v * 0.299;
        }
    }

    unsigned char gray(unsigned b, unsigned g, unsigned r) const
    {
        return static_cast<unsigned char>((green[g] + red[r]) + blue[b]);
    }
};

const ChannelProducts& Products()
{
    static const ChannelProducts products;
    return products;
}

} // namespace

bool PrepareGrayFrame(const unsigned char* pixels, std::size_t byteCount, int width, int height,
                      int bitsPerPixel, GrayFrame& out)
{
    out = {};
    if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    int bytesPerPixel;
    switch (bitsPerPixel) {
    case 32:
        bytesPerPixel = 4;
        break;
    case 24:
        bytesPerPixel = 3;
        break;
    case 16:
        bytesPerPixel = 2;
        break;
    default:
        return false;
    }
    const std::size_t rowBytes = (std::size_t(width) * bytesPerPixel + 3) / 4 * 4;
    if (rowBytes * std::size_t(height) > byteCount)
        return false;

    const int stride = (width + 3) / 4 * 4;
    out.width = width;
    out.stride = stride;
    out.height = height;
    out.pixels.resize(std::size_t(stride) * std::size_t(height));
    for (int r = 0; r < height; ++r) {
        // Storage row r is picture row height - 1 - r: flip while converting.
        const unsigned char* src = pixels + rowBytes * std::size_t(r);
        unsigned char* dst = out.pixels.data() + std::size_t(stride) * std::size_t(height - 1 - r);
        if (bytesPerPixel == 2) {
            for (int x = 0; x < width; ++x) {
                const unsigned v = src[2 * x] | (unsigned(src[2 * x + 1]) << 8);
                dst[x] = GrayOf(Expand5(v & 31), Expand5((v >> 5) & 31), Expand5((v >> 10) & 31));
            }
        } else {
            const ChannelProducts& products = Products();
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = src + std::size_t(x) * bytesPerPixel;
                dst[x] = products.gray(p[0], p[1], p[2]);
            }
        }
        for (int x = width; x < stride; ++x)
            dst[x] = dst[width - 1];
    }
    return true;
}

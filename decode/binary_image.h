#pragma once

#include <cstdint>
#include <vector>

// The gray image reduced to dark/light by a threshold that follows the local light level, so
// that uneven lighting and low contrast still separate modules. Only the thresholds (one per
// block of 8 x 8 pixels) are kept: a pixel is compared when it is looked at, as most pixels
// never are, and the light-on-dark copy is the same comparison turned round. The gray image
// given to the constructor must outlive this one.
class BinaryImage {
public:
    BinaryImage() = default;
    BinaryImage(const unsigned char* gray, int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    // Dark at (x, y); anything outside the image counts as light.
    bool dark(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return false;
        const bool below = gray_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] <=
                           threshold_[std::size_t(y >> kBlockShift) * std::size_t(blocksPerRow_) +
                                      std::size_t(x >> kBlockShift)];
        return below != inverted_;
    }

    // Length of the run of dark (or light) pixels from (x, y) along (dx, dy), counting at most
    // limit + 1 of them; the image's edge ends a run. (x, y) is left at the first pixel after
    // the run.
    int Run(int& x, int& y, int dx, int dy, bool dark, int limit) const
    {
        int n = 0;
        const bool below = dark != inverted_; // how a pixel of that colour compares
        while (n <= limit && unsigned(x) < unsigned(width_) && unsigned(y) < unsigned(height_) &&
               (gray_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] <=
                threshold_[std::size_t(y >> kBlockShift) * std::size_t(blocksPerRow_) +
                           std::size_t(x >> kBlockShift)]) == below)
            ++n, x += dx, y += dy;
        return n;
    }

    // Row y as width() bytes, 1 where dark, into out.
    void Row(int y, std::uint8_t* out) const;

    // The same image with dark and light swapped, for light-on-dark symbols: what was light
    // against its local threshold is dark here.
    BinaryImage Inverted() const;

    // Dark at a point between pixel centres: the gray level interpolated from the four nearest
    // pixels against the local threshold. Finer than dark() for modules of one or two pixels
    // and for blurred edges.
    bool DarkBetween(double x, double y) const;

    // The same interpolated gray level less the local threshold, turned so that dark is below
    // zero (also in an inverted image); far above zero outside the image. How far a module is
    // from the threshold lets a sampler weigh its neighbours' blur into it.
    double LevelBetween(double x, double y) const;

private:
    static constexpr int kBlockShift = 3; // blocks of 8 x 8 pixels share a threshold

    int width_ = 0;
    int height_ = 0;
    int blocksPerRow_ = 0;
    const unsigned char* gray_ = nullptr;
    bool inverted_ = false;
    std::vector<std::uint8_t> threshold_; // per block, row by row: dark is at or below it
};

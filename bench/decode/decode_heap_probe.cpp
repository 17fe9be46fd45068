// One decode of a 1280 x 1024 frame with one code, for measuring the peak heap of a call:
//   valgrind --tool=massif ./decode_heap_probe && ms_print massif.out.<pid>

#include <cstdio>
#include <vector>

#include "bench/decode/synthetic_set.h"
#include "decode/decode_engine.h"

int main()
{
    const GrayImage frame = MakeCameraFrame(1280, 1024, true, 11);
    std::vector<DecodeResult> results(8);
    const int n =
        DecodeGrayImage(frame.pixels.data(), frame.width, frame.height, results.data(), 8);
    std::printf("decoded %d\n", n);
    return n == 1 ? 0 : 1;
}

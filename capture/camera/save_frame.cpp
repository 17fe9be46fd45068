#include "capture/camera/save_frame.h"

#include "capture/camera/frame_file.h"
#include "capture/handoff/decode_frame.h"
#include "platform/notify.h"

int SaveFrameAndDecode(const std::uint8_t* pixels, std::size_t pixelBytes, int width, int height,
                       const QString& path)
{
    ResetDecodeResultCount();
    if (!WriteFrameFile(path, pixels, pixelBytes, width, height))
        return 0;
    // The file is complete and closed: the page may read it while the decode runs.
    PostNotify(NOTIFY_FRAME_SAVED);
    DecodeFrame(pixels, pixelBytes, width, height, 24, DecodeSource::Camera);
    return 0;
}

// The decode page's "截图解码": the screen-region decode run for this page.

#include "pages/decode/decode_page.h"

#include "capture/screen/screenshot_flow.h"

namespace {

// Adapter that lets RunScreenshotDecode drive this page through ScreenshotPage; MainWindow gives
// the top-level window, not the page widget itself.
class DecodePageForScreenshot : public ScreenshotPage {
public:
    explicit DecodePageForScreenshot(DecodePage& page) : page_(page) {}
    void DisarmAutoDecode() override { page_.DisarmAutoDecode(); }
    QWidget* MainWindow() override { return page_.window(); }
    void ShowPicture(const QImage& picture) override { page_.ShowPicture(picture); }

private:
    DecodePage& page_;
};

} // namespace

void DecodePage::OnScreenshotDecode()
{
    // The adapter only borrows the page and ends when this function returns.
    DecodePageForScreenshot page(*this);
    RunScreenshotDecode(page);
}

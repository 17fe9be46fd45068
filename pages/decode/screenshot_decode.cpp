#include "pages/decode/decode_page.h"

void CTestDlg::OnScreenshotDecode()
{
    // Timed grabs end before the screen is taken.
    DisarmAutoDecode();
}

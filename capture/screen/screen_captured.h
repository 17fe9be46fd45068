#pragma once

// 1 when the capture overlay put a selection on the clipboard. The overlay only ever sets it;
// the screenshot decode flow clears it before it opens the overlay. Window thread only.
inline int ScreenCaptured = 0;

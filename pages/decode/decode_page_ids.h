#pragma once

// The decode page's dialog template and its controls' ids. Each control's objectName is its id
// in decimal, so the page's helpers can name their controls without knowing the page.
struct DecodePageIds {
    static constexpr int IDD = 102;
    static constexpr int IDC_VIDEO_DEVICES = 1000;
    static constexpr int IDC_CAMERA_DECODE = 1001;
    static constexpr int IDC_PREVIEW_AREA = 1003;
    static constexpr int IDC_INTERVAL = 1004;
    static constexpr int IDC_RESULT = 1006;
    static constexpr int IDC_PICTURE = 1007;
    static constexpr int IDC_AUTO_DECODE = 1008;
    static constexpr int IDC_RESULT_LABEL = 1010;
    static constexpr int IDC_OUTPUT_ENCODING = 1018;
    static constexpr int IDC_SCREENSHOT_DECODE = 1033;
    static constexpr int IDC_PREVIEW = 1034;
    // Made by the page's helpers: "打开图片" (PictureInput); the record choice, "复制" and the
    // record's action beside the result box (ResultActions).
    static constexpr int IDC_OPEN_PICTURE = 1040;
    static constexpr int IDC_RECORD_CHOICE = 1041;
    static constexpr int IDC_COPY = 1042;
    static constexpr int IDC_RECORD_ACTION = 1043;
};

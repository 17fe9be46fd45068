#pragma once

#include <QWidget>

class CLinkStatic;
class QLabel;

// The about page: banner, product name and release, the maker's contact lines and links.
class AboutPage : public QWidget {
    Q_OBJECT

public:
    // Control ids of the page's dialog template (also the controls' objectNames).
    static constexpr int IDC_BANNER = 1056;
    static constexpr int IDC_MAKER_LINK = 1064;
    static constexpr int IDC_MAIL_LINK = 1070;
    static constexpr int IDC_WEB_LINK = 1071;

    explicit AboutPage(QWidget* parent = nullptr);

    static QString Caption();

private:
    QLabel* banner_;
    CLinkStatic* makerLink_;
    CLinkStatic* mailLink_;
    CLinkStatic* webLink_;
};

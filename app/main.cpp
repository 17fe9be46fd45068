#include "main_app.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CMainApp mainApp;
    mainApp.InitInstance();
    return 0;
}

/*
 * Runs a command before any QApplication is built here; otherwise starts the window.
 */
#include "cli/command_line.h"
#include "main_app.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (IsCommandLine(argc, argv))
        return RunCommandLine(argc, argv);
    QApplication application(argc, argv);
    CMainApp mainApp;
    mainApp.InitInstance();
    return 0;
}

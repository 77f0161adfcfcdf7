// talvoset: the setup utility for one DUNVEL controller over a serial port or the network.
//   talvoset [/ip=HOST[:PORT]] [/debug]
#include <QApplication>

#include "common/StartupUtils.h"
#include "utility/ui/MainApp.h"

int main(int argc, char** argv) {
    talvo::SetCommandLine(argc, argv);
    QApplication application(argc, argv);
    talvo::CMainApp app;
    if (!app.InitInstance()) return 1;
    return application.exec();
}

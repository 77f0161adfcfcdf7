// talvomon: the monitoring manager's window.
//   talvomon [/startup] [/debug] [PROJECT.xml] [--data DIR] [--log DIR]
// A project path opens that project instead of the last one; --data and --log choose the data
// folder and the event log's folder (the demo and tests use them).
#include <pthread.h>
#include <signal.h>

#include <QApplication>

#include <cstdio>

#include "common/StartupUtils.h"
#include "manager/ui/MainApp.h"

int main(int argc, char** argv) {
    // A program started by one that blocks Ctrl-C and SIGTERM (the demo) inherits the block.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    talvo::SetCommandLine(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("talvomon"));
    QApplication::setDesktopFileName(QStringLiteral("talvomon"));
    // The window hides to the tray; only the exit command ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    talvo::ui::AppOptions options;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg.startsWith(QLatin1Char('/')) && !arg.contains(QLatin1Char('.')) && arg.count(QLatin1Char('/')) == 1)
            continue;  // switches such as /startup and /debug
        if ((arg == QLatin1String("--data") || arg == QLatin1String("--log")) && i + 1 < args.size()) {
            (arg == QLatin1String("--data") ? options.dataFolder : options.logFolder) = args[++i].toStdString();
            continue;
        }
        if (arg.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "usage: talvomon [/startup] [/debug] [PROJECT.xml] [--data DIR] [--log DIR]\n");
            return 2;
        }
        options.projectPath = arg.toStdString();
    }

    talvo::ui::CMainApp manager(options);
    int exitCode = 0;
    if (!manager.Start(exitCode)) return exitCode;
    return QApplication::exec();
}

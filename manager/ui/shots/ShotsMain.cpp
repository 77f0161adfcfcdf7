// talvomon-shots DIR: pictures of Talvomon's windows in Korean and English on Qt's offscreen
// platform, as "talvomon-<window>-<language>.png".
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <netdb.h>

#include <cstdio>

#include "common/HostResolver.h"
#include "common/LanguageText.h"
#include "common/StartupUtils.h"
#include "manager/ui/shots/ManagerShots.h"

int main(int argc, char** argv) {
    talvo::SetCommandLine(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: talvomon-shots DIR\n");
        return 2;
    }
    // Nothing of the user's own manager is touched: settings, registry and autostart go to a
    // private folder.
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    const QByteArray root = scratch.path().toLocal8Bit();
    setenv("TALVO_DATA_DIR", (root + "/data").constData(), 1);
    setenv("TALVO_USER_CONFIG_DIR", (root + "/config").constData(), 1);
    setenv("TALVO_MACHINE_DIR", (root + "/machine").constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/xdg").constData(), 1);
    QDir().mkpath(scratch.path() + "/run");
    QFile::setPermissions(scratch.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // The pictures look no name up: every host name is unknown to them.
    talvo::SetHostResolver([](const std::string&, in_addr&) { return EAI_NONAME; });
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    talvo::qt::CShotBook book("talvomon", [](const std::string& language) {
        talvo::SetLanguageSource(talvo::LanguageSource{});
        talvo::SetLanguage(language);
    });
    talvo::ui::AddManagerShots(book, (root + "/data/talvomon/").toStdString());
    const QStringList written = book.renderAll(QString::fromLocal8Bit(argv[1]));
    for (const QString& file : written) std::printf("%s\n", qPrintable(file));
    return written.size() == int(book.windows().size() * 2) ? 0 : 1;
}

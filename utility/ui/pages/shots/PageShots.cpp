// talvoset-page-shots: renders the settings pages and the import preview, filled from a
// simulated controller's record, to PNG files in both languages.
//   talvoset-page-shots OUTPUT_FOLDER
// Files: talvoset-page-<name>-<language>.png, in the embedded font the program shows.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

#include "common/LanguageText.h"
#include "common/qt/QtTranslations.h"
#include "common/qt/UiFonts.h"
#include "sim/dunvel/DefaultRecord.h"
#include "utility/config/ProjectorFields.h"
#include "utility/ui/pages/ImportPreviewDialog.h"
#include "utility/ui/pages/TabPageDEF.h"
#include "utility/ui/pages/TabPageEXT485.h"
#include "utility/ui/pages/TabPageNETWORK.h"
#include "utility/ui/pages/TabPagePROJ.h"
#include "utility/link/tests/SimFixture.h"

using namespace talvo;
using namespace std::chrono_literals;

namespace {
bool Save(QWidget& widget, const QString& folder, const QString& name, const QString& language) {
    widget.resize(widget.sizeHint().expandedTo(QSize(640, 480)));
    widget.show();
    QCoreApplication::processEvents();
    QString path = QDir(folder).filePath(QStringLiteral("talvoset-page-%1-%2.png").arg(name, language.toLower()));
    bool ok = widget.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    widget.hide();
    return ok;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: talvoset-page-shots OUTPUT_FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The pages as Talvoset shows them: its built-in font, under the face it names.
    qt::InstallFonts();
    QApplication::setFont(qt::CreateUiFont(false, QStringLiteral("나눔고딕코딩")));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    // A room controller with a command set and a LAN projector beside it.
    testkit::CSimFixture fixture;
    auto& room = fixture.AddSimulator();
    fixture.UsePorts({room.DevicePath()});
    if (!fixture.Connect(20s)) {
        std::fprintf(stderr, "talvoset-page-shots: the simulated controller did not answer\n");
        return 1;
    }
    CDunvelProc& session = fixture.form->Session();
    uint8_t status[8] = {0x40, 0, 0, 0, 0, 0, 0, 0};
    session.Info().SetStatus(status);

    LanguageSource source;
    source.subFolder = "utility";
    source.fallbackName = "";
    SetLanguageSource(source);

    bool ok = true;
    for (const char* language : {"Korean", "English"}) {
        SetLanguage(language);
        // Qt's own texts (the preview's standard buttons) in the same language, as the program has them.
        qt::InstallQtTranslations(language);
        const QString lang = QString::fromLatin1(language);
        CTabPageDEF basic(session);
        basic.ApplyLanguage();
        basic.ShowRecord();
        ok = Save(basic, folder, QStringLiteral("basic"), lang) && ok;

        CTabPagePROJ projector(session);
        projector.ApplyLanguage();
        projector.ShowRecord();
        ok = Save(projector, folder, QStringLiteral("projector-rs232"), lang) && ok;

        // The LAN sub-page, shown from a copy of the record set to LAN control.
        SettingsRecord saved = session.Record();
        CProjectorFields(session.Record()).SetLanControl(true);
        CTabPagePROJ lan(session);
        lan.ApplyLanguage();
        lan.ShowRecord();
        ok = Save(lan, folder, QStringLiteral("projector-lan"), lang) && ok;
        session.Record() = saved;

        CTabPageNETWORK network(session);
        network.ApplyLanguage();
        network.ShowRecord(NetworkPart::All);
        network.ShowRecord(NetworkPart::StatusIcon);
        ok = Save(network, folder, QStringLiteral("network"), lang) && ok;

        CTabPageEXT485 ext;
        ext.ApplyLanguage();
        ok = Save(ext, folder, QStringLiteral("rs485"), lang) && ok;

        // The import preview of another room's file.
        BackupFile file;
        file.record = sim::DefaultSettingsRecord();
        CNetworkFields(file.record).SetMac({0x00, 0x1A, 0x7E, 0x55, 0x66, 0x77});
        CProjectorFields(file.record).SetName("Lecture Hall 2");
        CProjectorFields(file.record).SetCommandBytes(ProjectorCommand::Input2, {'S', 'R', 'C', ' ', '2', 0x0D});
        file.firmware = {2, 4, 1, 5};
        file.savedAt = "2026-12-13 09:30:00";
        CImportPreviewDialog preview(session.Record(), session.Info(), file, QStringLiteral("/home/tech/hall2.ini"));
        ok = Save(preview, folder, QStringLiteral("import-preview"), lang) && ok;
    }
    return ok ? 0 : 1;
}

// The embedded font is built in and usable by this process; the user-interface fonts are the
// 9-point normal and bold cuts of the descriptor's face; form texts come by object name.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "common/LanguageText.h"
#include "common/qt/FormTexts.h"
#include "common/qt/UiFonts.h"
#include "common/tests/TempFolder.h"

using namespace talvo::qt;

// Each private slot is one test case run by QtTest. The slots share the process's font database
// and the global language source, so each slot installs and removes what it sets up.
class UiFontsTest : public QObject {
    Q_OBJECT
private slots:
    void theDescriptorNamesTheKoreanFaceAndAFile() {
        FontDescriptor d = EmbeddedFontDescriptor();
        QCOMPARE(d.face, QStringLiteral("나눔고딕코딩"));
        QCOMPARE(d.fileName, QStringLiteral("f_ngc.tmp"));
        FontDescriptor bad;
        // A descriptor is a face and a file name separated by exactly one bar. No bar or two bars
        // fail, and both parts are trimmed, so " Face | file.tmp " gives the face "Face".
        QVERIFY(!ParseFontDescriptor(QStringLiteral("only a face"), bad));
        QVERIFY(!ParseFontDescriptor(QStringLiteral("a|b|c"), bad));
        QVERIFY(ParseFontDescriptor(QStringLiteral(" Face | file.tmp "), bad));
        QCOMPARE(bad.face, QStringLiteral("Face"));
    }

    void theBuiltInFontFileRegistersAsNanumGothicCoding() {
        // The ":/" prefix reads from Qt's resource system, so the font comes from inside the
        // program rather than from disk.
        QFile file(QStringLiteral(":/talvo/fonts/NanumGothicCoding.ttf"));
        QVERIFY2(file.open(QIODevice::ReadOnly), "the font is built into the program");
        QByteArray bytes = file.readAll();
        // The size floor catches an empty or cut-off resource that would still open.
        QVERIFY(bytes.size() > 100000);
        // A negative id means the data was rejected. The id is needed to remove the font again, so
        // the test leaves the database as it found it.
        int id = QFontDatabase::addApplicationFontFromData(bytes);
        QVERIFY(id >= 0);
        QStringList families = QFontDatabase::applicationFontFamilies(id);
        QVERIFY2(families.contains(QStringLiteral("NanumGothicCoding")), qPrintable(families.join(',')));
        QVERIFY(QFontDatabase::removeApplicationFont(id));
    }

    void installedFontsAreUsableAndGoAgain() {
        InstallFonts();
        QVERIFY(FontFamilyAvailable(QStringLiteral("NanumGothicCoding")));
        QFont normal = CreateUiFont(false, EmbeddedFontDescriptor().face);
        QFont bold = CreateUiFont(true, EmbeddedFontDescriptor().face);
        QCOMPARE(normal.pointSize(), 9);
        QCOMPARE(bold.pointSize(), 9);
        QCOMPARE(normal.weight(), QFont::Normal);
        QCOMPARE(bold.weight(), QFont::Bold);
        QVERIFY(normal.fixedPitch());
        // QFontInfo reports the family actually matched, so this fails if Qt substituted another
        // face for the requested one.
        QCOMPARE(QFontInfo(normal).family(), QStringLiteral("NanumGothicCoding"));
        UninstallFonts();
        InstallFonts();  // a second install after an uninstall works again
        QVERIFY(FontFamilyAvailable(QStringLiteral("NanumGothicCoding")));
        UninstallFonts();
    }

    void formTextsComeFromTheControlsObjectNames() {
        TempFolder dir;
        // The strings sit in the [STRING] section under the controls' object names. Pointing the
        // language source at the temporary folder and choosing Korean makes them the texts of the
        // current language.
        dir.write("language/manager/Korean.ini",
                  "[STRING]\nIDD_OPTIONS=Options\nIDC_OPTIONS_CHECK_LOGUSED=Use the log\n"
                  "IDC_OPTIONS_GROUP_LOG=Log\nIDC_OPTIONS_STATIC_LOGPATH=Folder\nIDOK=OK\n");
        talvo::LanguageSource source;
        source.baseFolder = dir.path();
        talvo::SetLanguageSource(source);
        talvo::SetLanguage("Korean");
        QWidget form;
        form.setObjectName("IDD_OPTIONS");
        form.setWindowTitle("built-in");
        auto* layout = new QVBoxLayout(&form);
        auto* group = new QGroupBox("g");
        group->setObjectName("IDC_OPTIONS_GROUP_LOG");
        auto* check = new QCheckBox("c");
        check->setObjectName("IDC_OPTIONS_CHECK_LOGUSED");
        auto* label = new QLabel("l");
        label->setObjectName("IDC_OPTIONS_STATIC_LOGPATH");
        auto* ok = new QPushButton("o");
        ok->setObjectName("IDOK");
        auto* cancel = new QPushButton("keep");
        cancel->setObjectName("IDCANCEL");  // no text in the file: the built-in text stays
        for (QWidget* w : {static_cast<QWidget*>(group), static_cast<QWidget*>(check), static_cast<QWidget*>(label),
                           static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)})
            layout->addWidget(w);
        // Each widget's object name is looked up as a key: the form's key sets its window title,
        // the group box's key its title, and the buttons' and label's keys their text.
        ApplyFormTexts(&form);
        QCOMPARE(form.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(group->title(), QStringLiteral("Log"));
        QCOMPARE(check->text(), QStringLiteral("Use the log"));
        QCOMPARE(label->text(), QStringLiteral("Folder"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(cancel->text(), QStringLiteral("keep"));
        // Resetting to a default source keeps later lookups from reading this test's temporary
        // folder.
        talvo::SetLanguageSource(talvo::LanguageSource{});
    }
};

// QTEST_MAIN supplies main, creating the application object and running every private slot in
// order.
QTEST_MAIN(UiFontsTest)
#include "UiFontsTest.moc"

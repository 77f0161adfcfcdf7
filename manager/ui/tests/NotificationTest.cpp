// Desktop notifications received by a real notification service: dunst on an X server and a
// session bus of the test's own, printing each notification it gets. A building's rooms that
// fail together are one notification; acknowledged rooms are left out of it; in the quiet
// hours nothing is notified; the notification's action brings the window to the first room.
#include <QApplication>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "common/qt/DesktopSession.h"
#include "common/qt/UiDriver.h"
#include "manager/alerts/CompanionFile.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/ui/grid/StatusGridView.h"
#include "manager/ui/grid/TabHost.h"
#include "manager/ui/tests/ManagerTestHome.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace talvo;
using namespace talvo::ui;
using testhome::Home;
using testhome::StartManager;

class NotificationTest : public QObject {
    Q_OBJECT

    QProcess m_dunst;
    QStringList m_summaries; // every notification's summary, in order
    std::unique_ptr<sim::CKeldraSimulator> m_sim;

    void ReadDunst() {
        for (const QString& line : QString::fromUtf8(m_dunst.readAllStandardOutput()).split('\n')) {
            const QString t = line.trimmed();
            if (t.startsWith(QStringLiteral("summary: '"))) m_summaries << t.mid(10, t.size() - 11);
        }
    }
    // The next summary dunst printed (bounded wait); "" when none came.
    QString NextSummary() {
        QTest::qWaitFor(
            [&] {
                ReadDunst();
                return !m_summaries.isEmpty();
            },
            20000);
        return m_summaries.isEmpty() ? QString() : m_summaries.takeFirst();
    }
    // The four rooms of "Hanbit Hall" > "1F", none of which answers.
    std::string WriteProject(const std::string& path) {
        std::ofstream out(path);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" name=\"Hanbit Hall\">\n"
               "    <group name=\"1F\">\n";
        for (int i = 0; i < 4; ++i)
            out << "      <site name=\"10" << i + 1 << "\" addr=\"127.0.0.1:" << m_sim->GetPort(i)
                << "\" link=\"\" desc=\"\"/>\n";
        out << "    </group>\n  </model>\n</root>\n";
        return path;
    }
    void Silence(int room) {
        sim::SimAction silent;
        silent.kind = sim::ActionKind::Silent;
        m_sim->Apply(room, silent);
    }

private slots:
    void initTestCase() {
        m_dunst.setProcessChannelMode(QProcess::SeparateChannels);
        m_dunst.start(QString::fromStdString(qt::FindProgram("dunst")), {QStringLiteral("-print")});
        QVERIFY2(m_dunst.waitForStarted(10000), "dunst (Debian package dunst) runs");
    }
    void cleanupTestCase() {
        m_dunst.terminate();
        if (!m_dunst.waitForFinished(10000)) m_dunst.kill();
    }
    void init() {
        sim::KeldraSimOptions options;
        options.count = 4;
        m_sim = std::make_unique<sim::CKeldraSimulator>(options);
        std::string error;
        QVERIFY2(m_sim->Start(&error), error.c_str());
        ReadDunst();
        m_summaries.clear();
    }
    void cleanup() { m_sim.reset(); }

    void aBuildingsOutageIsOneNotificationWithoutTheAcknowledgedRooms() {
        Home home;
        AppOptions options = home.options();
        options.projectPath = WriteProject(home.dir.file("campus.xml"));
        // A colleague acknowledged 101 and 102 as unreachable before.
        alerts::CAlertBook book;
        const alerts::Seconds now = alerts::EpochOf(CSystemClock::Instance().Now());
        for (const char* site : {"101", "102"})
            book.Acknowledge(alerts::RoomName{"Hanbit Hall", "1F", site}, alerts::kFaultUnreachable, "known", "lee",
                             now, 0);
        std::ofstream(alerts::CompanionNameOf(options.projectPath)) << alerts::WriteCompanion(book);
        for (int i = 0; i < 4; ++i) Silence(i);
        auto app = StartManager(options);
        QVERIFY(app);
        QCOMPARE(NextSummary(), QStringLiteral("Hanbit Hall: 2 rooms unreachable"));

        // Its action brings the window to the first room of the notification.
        app->frame()->hide();
        QProcess action;
        action.start(QString::fromStdString(qt::FindProgram("dunstctl")), {QStringLiteral("action"), QStringLiteral("0")});
        QVERIFY(action.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(app->frame()->isVisible(), 10000);
        CStatusGridView* view = app->tabHost()->ActiveView();
        QVERIFY(view);
        QCOMPARE(view->Target().site, std::string("103"));
    }

    void theQuietHoursNotifyNothing() {
        Home home;
        AppOptions options = home.options();
        options.projectPath = WriteProject(home.dir.file("campus.xml"));
        options.adjustSettings = [](ManagerSettings& s) {
            s.quietUsed = true;
            s.quietDays = {1, 1, 1, 1, 1, 1, 1};
            s.quietTime = "00:00:00 ~ 23:59:59";
        };
        Silence(0);
        Silence(1);
        auto app = StartManager(options);
        QVERIFY(app);
        alerts::CAlertCenter& center = app->core()->Alerts();
        QTRY_VERIFY_WITH_TIMEOUT(center.Counts().alarms == 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!center.BurstPending(), 10000);
        // The quiet hours end; the next room that fails is the first and only one told. (An
        // error shows at the room's next status; a lost link only after its time-out.)
        app->core()->Data().settings.quietUsed = false;
        sim::SimAction amplifier;
        amplifier.kind = sim::ActionKind::Error;
        amplifier.value = keldra::kErrAmplifier;
        m_sim->Apply(2, amplifier);
        QCOMPARE(NextSummary(), QStringLiteral("Hanbit Hall / 1F / 103: amplifier error"));
    }
};

int main(int argc, char** argv) {
    qt::CDesktopSession desktop;
    std::string error;
    if (!desktop.Start(&error)) {
        std::fprintf(stderr, "no desktop for the test: %s\n", error.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    NotificationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "NotificationTest.moc"

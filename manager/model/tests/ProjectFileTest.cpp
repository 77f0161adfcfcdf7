/*
 * Tests CProjectFile against a real temporary folder. Each Fixture builds a CData on a private
 * data folder and a CProjectFile whose services record every call as text. A test opens, saves,
 * creates or closes a project, then compares the recorded calls, the model, the open path and the
 * settings file on disk. Take returns the recorded calls and clears them, so tests call it to drop
 * the calls made by setup steps. The last tests cover shared-server paths, which go through a
 * handler and a temporary copy under the data folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/tests/TempFolder.h"
#include "manager/model/Data.h"
#include "manager/model/ProjectFile.h"
#include "manager/model/ProjectPaths.h"
#include "manager/model/ProjectReader.h"
#include "manager/model/ProjectWriter.h"
#include "manager/model/tests/RecordingServices.h"

using namespace talvo;
using Calls = std::vector<std::string>;

namespace {

// One KELDRA model with one group and one site, so a successful open gives a count of 1 at each
// level. It is also the exact text that a save of this tree writes back.
const char kProject[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" name=\"M\">\n    <group name=\"G\">\n"
    "      <site name=\"S\" addr=\"10.0.0.5\" link=\"\" desc=\"\"/>\n    </group>\n  </model>\n</root>\n";
// The exact text NewProject writes for an empty tree.
const char kEmptyProject[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n</root>\n";

// One manager's document data in a private data folder, with recording services.
struct Fixture {
    // Members are initialised in declaration order, and each one uses the one before it: the data
    // folder lies inside dir, data uses that folder, and project uses data.
    TempFolder dir;
    std::string dataFolder = dir.path() + "/data/";
    RecordingServices services;
    CData data{dataFolder, "Talvomon", dir.file("machine.key")};
    CProjectFile project{data, services.Services()};

    // The temp subfolder is created up front because shared-server projects keep their temporary
    // copy there.
    Fixture() { std::filesystem::create_directories(dataFolder + "temp"); }
    // Reads the settings file back from disk, so tests see what was actually written rather than
    // the settings held in memory.
    std::string SettingsText() const { return TempFolder::read(data.SettingsPath()); }
};

} // namespace

TEST(ProjectFile, OpeningALocalFileResetsTheViewSetsTheOpenFileAndReadsTheModel) {
    Fixture f;
    const std::string path = f.dir.write("plan.xml", kProject);
    EXPECT_EQ(f.project.OpenProject(path), 1);
    EXPECT_EQ(f.services.Take(), (Calls{"StopPollTimer", "ClearView", "RebuildView", "ShowOpenPath " + path,
                                        "Log IDS_LOG_FILEOPEN " + path, "StartScheduleTimer", "RebuildView"}));
    EXPECT_EQ(f.data.model.GetSiteCount(0, 0), 1);
    EXPECT_EQ(f.data.openFile.openPath, path);
    EXPECT_EQ(f.project.IsOpenProject(path), 1);
    // The path must match exactly; with a trailing space it names a different file.
    EXPECT_EQ(f.project.IsOpenProject(path + " "), 0);
    EXPECT_EQ(f.data.settings.openFile, path);
    // The search includes the trailing newline so it matches the whole OPENFILE value, not just a
    // prefix.
    EXPECT_NE(f.SettingsText().find("OPENFILE=" + path + "\n"), std::string::npos) << "OPENFILE is written at once";
}

TEST(ProjectFile, OpeningWithoutAPathReopensTheLastOpenedFile) {
    Fixture f;
    // With an empty remembered open file, the view is still reset before 0 is returned.
    EXPECT_EQ(f.project.OpenProject(), 0) << "nothing was opened before";
    EXPECT_EQ(f.services.Take(), (Calls{"StopPollTimer", "ClearView", "RebuildView"}));
    const std::string path = f.dir.write("plan.xml", kProject);
    // Setting only the in-memory openFile is enough, because the no-argument open reads it from
    // the settings held in data.
    f.data.settings.openFile = path;
    EXPECT_EQ(f.project.OpenProject(), 1);
    EXPECT_EQ(f.data.model.GetModelCount(), 1);
}

TEST(ProjectFile, AFileThatCannotBeReadLeavesAnEmptyProjectOpenUnderItsPath) {
    Fixture f;
    struct Row {
        const char* what;
        std::string path;
    };
    const std::string fifo = f.dir.file("pipe.xml");
    // A plain open of a FIFO for reading blocks until a writer opens the other end; this row shows
    // the open returns instead of blocking.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = f.dir.write("huge.xml", "<root>");
    // The file is one byte past kMaxProjectFileSize, padded with zero bytes after the "<root>"
    // start.
    std::filesystem::resize_file(huge, kMaxProjectFileSize + 1);
    const Row rows[] = {
        {"a missing file", f.dir.file("missing.xml")},
        {"malformed XML", f.dir.write("bad.xml", "<root><model")},
        {"a file without root", f.dir.write("noroot.xml", "<other/>")},
        {"a folder in the file's place", f.dir.path()},
        {"a pipe in the file's place does not block", fifo},
        {"a file above the size limit", huge},
    };
    // Each row first adds a model, so a count of 0 afterwards proves that the failed open emptied
    // the model.
    for (const Row& row : rows) {
        f.data.model.AddModel("left over");
        EXPECT_EQ(f.project.OpenProject(row.path), 0) << row.what;
        EXPECT_EQ(f.data.model.GetModelCount(), 0) << row.what;
        EXPECT_EQ(f.data.openFile.openPath, row.path) << row.what;
        EXPECT_EQ(f.data.settings.openFile, row.path) << row.what;
        // The failing open still shows, logs and remembers the path. The second StopPollTimer,
        // ClearView and RebuildView come from the failed read resetting the view afterwards.
        EXPECT_EQ(f.services.Take(), (Calls{"StopPollTimer", "ClearView", "RebuildView", "ShowOpenPath " + row.path,
                                            "Log IDS_LOG_FILEOPEN " + row.path, "StartScheduleTimer", "StopPollTimer",
                                            "ClearView", "RebuildView"}))
            << row.what;
    }
}

// Opening a broken file leaves an empty project. The first save moves the broken text to the first
// free .unreadable name, here -2 because .unreadable already exists, and reports it through Kept
// before any other call.
TEST(ProjectFile, TheFirstSaveOverAnUnreadableFileKeepsItsContentBeside) {
    Fixture f;
    const std::string broken = "<root><model id=\"KELDRA\" name=\"M\"><group name=\"G\"><site name=\"S\"";
    const std::string path = f.dir.write("plan.xml", broken);
    f.dir.write("plan.xml.unreadable", "an older kept copy");
    EXPECT_EQ(f.project.OpenProject(path), 0);
    f.services.Take();

    f.data.model.AddModel("New");
    EXPECT_EQ(f.project.SaveProject(), 1);
    const std::string kept = path + ".unreadable-2";
    EXPECT_EQ(TempFolder::read(kept), broken) << "the unreadable content survives";
    EXPECT_EQ(TempFolder::read(path + ".unreadable"), "an older kept copy") << "an earlier copy is not replaced";
    EXPECT_EQ(TempFolder::read(path), WriteProjectXml(f.data.model));
    EXPECT_EQ(f.services.Take().front(), "Kept " + path + " " + kept);

    // A second save finds nothing left to keep, so no further copy is made and no Kept call
    // appears.
    EXPECT_EQ(f.project.SaveProject(), 1);
    EXPECT_FALSE(std::filesystem::exists(path + ".unreadable-3")) << "only the first save keeps a copy";
    for (const auto& call : f.services.Take())
        EXPECT_EQ(call.rfind("Kept", 0), std::string::npos);
}

// A missing file holds no unreadable content, so nothing is kept beside it.
TEST(ProjectFile, AMissingFileIsCreatedByTheFirstEditWithoutACopy) {
    Fixture f;
    const std::string path = f.dir.file("new.xml");
    f.project.OpenProject(path);
    f.data.model.AddModel("M");
    EXPECT_EQ(f.project.SaveProject(), 1);
    EXPECT_EQ(TempFolder::read(path), WriteProjectXml(f.data.model));
    EXPECT_FALSE(std::filesystem::exists(path + ".unreadable"));
}

TEST(ProjectFile, SavingWritesTheWholeModelAndReopensTheSame) {
    Fixture f;
    const std::string path = f.dir.write("plan.xml", kProject);
    f.project.OpenProject(path);
    ::chmod(path.c_str(), 0600);
    f.data.model.AddSite(0, 0, "A", "10.0.0.1", "", "note");
    f.services.Take();
    EXPECT_EQ(f.project.SaveProject(), 1);
    EXPECT_EQ(f.services.Take(), (Calls{"ShowOpenPath " + path, "StartScheduleTimer"}))
        << "a save keeps the written file the open one, and opens nothing";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file keeps its permissions";

    // A second fixture reads the saved file from scratch. Sites come back ordered by name, so A
    // sits at index 0, ahead of S.
    Fixture other;
    EXPECT_EQ(other.project.OpenProject(path), 1);
    SITEINFO site;
    ASSERT_EQ(other.data.model.GetSite(0, 0, 0, site), 1);
    EXPECT_EQ(site.name, "A");
    EXPECT_EQ(site.desc, "note");
    EXPECT_EQ(other.data.model.GetSiteCount(0, 0), 2);
}

TEST(ProjectFile, SavingUnderAnotherNameMakesThatFileTheOpenProject) {
    Fixture f;
    const std::string path = f.dir.write("plan.xml", kProject);
    f.project.OpenProject(path);
    const std::string copy = f.dir.file("copy.xml");
    EXPECT_EQ(f.project.SaveProject(copy), 1);
    // Equality with kProject shows that the writer reproduces that layout byte for byte.
    EXPECT_EQ(TempFolder::read(copy), kProject);
    EXPECT_EQ(f.data.openFile.openPath, copy);
    EXPECT_EQ(f.data.settings.openFile, copy);
}

TEST(ProjectFile, AFailedSaveReturnsZeroAndChangesNothing) {
    Fixture f;
    const std::string path = f.dir.write("plan.xml", kProject);
    f.project.OpenProject(path);
    f.services.Take();
    const std::string blocker = f.dir.write("file", "x");
    struct Row {
        const char* what;
        std::string target;
    };
    // Each row makes the write fail at a different point: a missing parent folder, a parent that
    // is a regular file, and a folder where the target file would go.
    const Row rows[] = {
        {"a folder that does not exist", f.dir.file("missing/plan.xml")},
        {"a folder that is a file", blocker + "/plan.xml"},
        {"a folder in the target's place", f.dir.path()},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(f.project.SaveProject(row.target), 0) << row.what;
        EXPECT_EQ(f.data.openFile.openPath, path) << row.what;
    }
    EXPECT_TRUE(f.services.Take().empty()) << "a failed save is silent";
    EXPECT_EQ(TempFolder::read(path), kProject);
    // Three entries are expected: the fixture's data folder, plan.xml and file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.path()), {}), 3)
        << "no temporary file stays behind";

    f.project.CloseProject();
    EXPECT_EQ(f.project.SaveProject(), 0) << "with no open project there is nothing to save";
}

TEST(ProjectFile, NewProjectWritesAnEmptyProject) {
    Fixture f;
    const std::string path = f.dir.file("new.xml");
    // An empty path is refused with 0. Only the first nine calls are compared: those of an open,
    // then a second view reset with the path shown again.
    EXPECT_EQ(f.project.NewProject(""), 0);
    EXPECT_EQ(f.project.NewProject(path), 1);
    EXPECT_EQ(TempFolder::read(path), kEmptyProject);
    const Calls calls = f.services.Take();
    EXPECT_EQ(
        Calls(calls.begin(), calls.begin() + 9),
        (Calls{"StopPollTimer", "ClearView", "RebuildView", "ShowOpenPath " + path, "Log IDS_LOG_FILEOPEN " + path,
               "StartScheduleTimer", "ClearView", "RebuildView", "ShowOpenPath " + path}));
}

TEST(ProjectFile, TheOpenEventIsLoggedWhenAProjectIsOpenedOrItsPathChanges) {
    Fixture f;
    const std::string path = f.dir.write("plan.xml", kProject);
    const std::string copy = f.dir.file("copy.xml");
    const std::string fresh = f.dir.file("fresh.xml");
    struct Row {
        const char* what;
        std::function<void()> step;
        Calls logged;
    };
    // The rows run in order on one fixture, each step building on the last, and only calls
    // beginning with Log are compared.
    const Row rows[] = {
        {"opening a file", [&] { f.project.OpenProject(path); }, {"Log IDS_LOG_FILEOPEN " + path}},
        {"saving edits of the open file",
         [&] {
             // Eleven saves of the same file log nothing, so repeated saves of the open file never
             // count as opening it.
             for (int edit = 0; edit < 11; ++edit) {
                 f.data.model.AddGroup(0, "G" + std::to_string(edit));
                 f.project.SaveProject();
             }
         },
         {}},
        {"opening the same file again", [&] { f.project.OpenProject(path); }, {"Log IDS_LOG_FILEOPEN " + path}},
        {"saving under another name", [&] { f.project.SaveProject(copy); }, {"Log IDS_LOG_FILEOPEN " + copy}},
        {"saving under the open name", [&] { f.project.SaveProject(copy); }, {}},
        {"a new project", [&] { f.project.NewProject(fresh); }, {"Log IDS_LOG_FILEOPEN " + fresh}},
        {"closing", [&] { f.project.CloseProject(); }, {"Log IDS_LOG_FILECLOSE " + fresh}},
    };
    for (const Row& row : rows) {
        row.step();
        Calls logged;
        for (const auto& call : f.services.Take())
            if (call.rfind("Log", 0) == 0) logged.push_back(call);
        EXPECT_EQ(logged, row.logged) << row.what;
    }
}

TEST(ProjectFile, ClosingEmptiesTheOpenFileAndKeepsTheOpenFileKey) {
    Fixture f;
    const std::string path = f.dir.write("plan.xml", kProject);
    f.project.OpenProject(path);
    f.services.Take();
    f.project.CloseProject();
    // Closing resets the view, logs the close with the old path, shows an empty path and stops the
    // schedule timer.
    EXPECT_EQ(f.services.Take(), (Calls{"StopPollTimer", "ClearView", "RebuildView", "Log IDS_LOG_FILECLOSE " + path,
                                        "ShowOpenPath ", "StopScheduleTimer"}));
    EXPECT_EQ(f.data.openFile.openPath, "");
    EXPECT_EQ(f.data.model.GetModelCount(), 0);
    // The OPENFILE key is kept with an empty value rather than removed.
    EXPECT_NE(f.SettingsText().find("OPENFILE=\n"), std::string::npos);
    EXPECT_EQ(f.project.OpenProject(), 0) << "the next start opens nothing";
}

TEST(ProjectFile, FileEventsAreLoggedOnlyWhenApplicationEventsAreOn) {
    Fixture f;
    f.data.settings.logAppInfo = false;
    const std::string path = f.dir.write("plan.xml", kProject);
    // With logAppInfo off, neither the open nor the close produces any call beginning with Log.
    f.project.OpenProject(path);
    f.project.CloseProject();
    for (const auto& call : f.services.Take())
        EXPECT_EQ(call.rfind("Log", 0), std::string::npos) << call;
}

TEST(ProjectFile, SharedServerPathsDoNothingWhileNotConnected) {
    Fixture f;
    const std::string path = f.dir.write("plan.xml", kProject);
    f.project.OpenProject(path);
    f.services.Take();
    // These services come from Services() without true, so a shared path is refused before the
    // view is touched, and the open project stays.
    EXPECT_EQ(f.project.OpenProject("/plan.xml"), 0);
    EXPECT_EQ(f.project.NewProject("/plan.xml"), 0);
    EXPECT_EQ(f.project.SaveProject("/plan.xml"), 0);
    EXPECT_TRUE(f.services.Take().empty());
    EXPECT_EQ(f.data.openFile.openPath, path);
    EXPECT_EQ(f.data.model.GetModelCount(), 1);

    // Here a handler exists but reports that it is not connected; the result is the same, 0 and no
    // calls.
    CProjectFile disconnected(f.data, f.services.Services(true));
    f.services.connected = false;
    EXPECT_EQ(disconnected.OpenProject("/plan.xml"), 0);
    EXPECT_TRUE(f.services.Take().empty());
}

TEST(ProjectFile, SharedServerProjectsGoThroughTheHandlerAndTheTemporaryCopy) {
    Fixture f;
    CProjectFile project(f.data, f.services.Services(true));
    const std::string copy = f.dataFolder + "temp/plan.xml";
    // The open only starts the download. The model is read later by LoadProject once the copy
    // exists, which checks the server, restarts polling and records the stamp that the recording
    // services return.
    EXPECT_EQ(project.OpenProject("/plan.xml"), 1);
    EXPECT_EQ(f.services.Take(),
              (Calls{"StopPollTimer", "ClearView", "RebuildView", "OpenShared /plan.xml", "ShowOpenPath /plan.xml",
                     "Log IDS_LOG_FILEOPEN /plan.xml", "StartScheduleTimer"}));
    EXPECT_EQ(f.data.openFile.tempCopyPath, copy);

    // The download completed: the main frame reads the temporary copy.
    f.dir.write("data/temp/plan.xml", kProject);
    EXPECT_EQ(project.LoadProject(), 1);
    EXPECT_EQ(f.services.Take(), (Calls{"Check /plan.xml", "RestartPollTimer", "RebuildView"}));
    EXPECT_EQ(f.data.openFile.serverStamp, "stamp-1");

    f.data.model.AddModel("N");
    EXPECT_EQ(project.SaveProject(), 1);
    EXPECT_EQ(f.services.Take(), (Calls{"Upload " + copy}));
    EXPECT_NE(TempFolder::read(copy).find("name=\"N\""), std::string::npos);

    // Saving under another shared name hands the new path and its temporary copy to FinishSaveAs
    // and deletes the old copy.
    EXPECT_EQ(project.SaveProject("/other.xml"), 1);
    EXPECT_EQ(f.services.Take().front(), "FinishSaveAs /other.xml " + f.dataFolder + "temp/other.xml");
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the old temporary copy goes with the old open file";

    // A failing check resets the view and empties the model even though the copy is readable.
    f.services.checkSucceeds = false;
    f.dir.write("data/temp/other.xml", kProject);
    EXPECT_EQ(project.LoadProject(), 0) << "a failing check makes the load fail";
    EXPECT_EQ(f.services.Take(), (Calls{"Check /other.xml", "StopPollTimer", "ClearView", "RebuildView"}));
    EXPECT_EQ(f.data.model.GetModelCount(), 0);

    project.CloseProject();
    EXPECT_FALSE(std::filesystem::exists(f.dataFolder + "temp/other.xml")) << "closing deletes the temporary copy";
}

TEST(ProjectFile, ASharedOpenThatCannotStartLeavesTheLocalProjectWholeAndShown) {
    Fixture f;
    CProjectFile project{f.data, f.services.Services(true)};
    const std::string path = f.dir.write("plan.xml", kProject);
    ASSERT_EQ(project.OpenProject(path), 1);
    // When the download cannot start, the local project stays open with its sites, and a later
    // save writes them together with the new edit.
    f.services.downloadStarts = false;
    EXPECT_EQ(project.OpenProject("/plan.xml"), 0);
    EXPECT_EQ(f.data.openFile.openPath, path);
    EXPECT_EQ(f.data.model.GetSiteCount(0, 0), 1) << "the local project's sites are shown again";
    f.data.model.AddSite(0, 0, "B", "10.0.0.2", "", "");
    ASSERT_EQ(project.SaveProject(), 1);
    Fixture other;
    ASSERT_EQ(other.project.OpenProject(path), 1);
    EXPECT_EQ(other.data.model.GetSiteCount(0, 0), 2) << "the next edit saved the old sites with the new one";
}

TEST(ProjectFile, TheDocumentDataDeletesTheTemporaryCopyAtExit) {
    TempFolder dir;
    const std::string copy = dir.write("temp/plan.xml", kProject);
    {
        CData data(dir.path() + "/", "Talvomon", dir.file("machine.key"));
        CProjectFile project(data, ProjectServices{});
        project.SetOpenFile("/plan.xml");
        EXPECT_EQ(data.openFile.tempCopyPath, copy);
        EXPECT_EQ(project.LoadProject(), 0) << "without a shared-server handler a shared copy is never checked";
    }
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST(ProjectPaths, OnlyASlashAndAPlainNameNameASharedProject) {
    struct Row {
        const char* what;
        std::string path;
        bool shared;
        std::string copy;
    };
    // By these rows, a path counts as shared when it starts with a slash and holds no other slash.
    // TempCopyPathOf gives a copy only for a plain name, for example "/plan.xml" under "/d/" gives
    // "/d/temp/plan.xml", and "" for every other row.
    const Row rows[] = {
        {"a slash and a name", "/plan.xml", true, "/d/temp/plan.xml"},
        {"a full local path", "/home/op/plan.xml", false, ""},
        {"a relative local path", "plan.xml", false, ""},
        {"no path", "", false, ""},
        {"a name that climbs out of the temporary folder", "/..", true, ""},
        {"a bare slash", "/", true, ""},
        {"a backslash in the name", "/a\\b.xml", true, ""},
        {"a control character in the name", "/a\nb.xml", true, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsSharedProjectPath(row.path), row.shared) << row.what;
        EXPECT_EQ(TempCopyPathOf("/d/", row.path), row.copy) << row.what;
    }
}

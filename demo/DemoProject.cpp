/*
 * Turns a demo plan into a site model and saves it as project XML. Each site goes into a model
 * named after its building and a group named after its floor; the model and group are reused when
 * the name already exists and added otherwise. Sites with a controller get a loopback address on
 * the port the caller's function returns for it, and the rest get none.
 */
#include "demo/DemoProject.h"

#include "common/AtomicFile.h"
#include "manager/model/ProjectWriter.h"

namespace talvo::demo {
namespace {

// With four rooms per floor, the fifth room of a building (inBuilding 4) is on Floor 2.
constexpr int kRoomsPerFloor = 4;

// Scans the existing models by name and returns the index of a match, or of the newly added model.
int FindOrAddModel(CSiteModel& model, const std::string& name) {
    for (int m = 0; m < model.GetModelCount(); ++m) {
        MODELINFO info;
        if (model.GetModel(m, info) && info.name == name) return m;
    }
    return model.AddModel(name);
}

int FindOrAddGroup(CSiteModel& model, int m, const std::string& name) {
    for (int g = 0; g < model.GetGroupCount(m); ++g) {
        GROUPINFO info;
        if (model.GetGroup(m, g, info) && info.name == name) return g;
    }
    return model.AddGroup(m, name);
}

} // namespace

CSiteModel BuildDemoModel(const DemoPlan& plan, const std::function<uint16_t(int controller)>& port) {
    CSiteModel model;
    int inBuilding = 0;
    std::string lastBuilding;
    for (const DemoSite& site : plan.sites) {
        // Rooms are named "<building> <number>"; the others go to the annex.
        auto space = site.name.rfind(' ');
        // Sites without a controller, without a space in the name, or named from "Annex" go to the
        // annex's "Outbuildings" group.
        bool room = site.controller >= 0 && space != std::string::npos && site.name.find("Annex") != 0;
        std::string building = room ? site.name.substr(0, space) : "Annex";
        // The count restarts whenever the building changes, so floors are right only while one
        // building's sites come one after another.
        inBuilding = building == lastBuilding ? inBuilding + 1 : 0;
        lastBuilding = building;
        std::string floor = room ? "Floor " + std::to_string(1 + inBuilding / kRoomsPerFloor) : "Outbuildings";
        std::string address = site.controller >= 0 ? "127.0.0.1:" + std::to_string(port(site.controller)) : "";
        int m = FindOrAddModel(model, building);
        int g = FindOrAddGroup(model, m, floor);
        model.AddSite(m, g, site.name, address, "", room ? "Lecture room with projector, screen and lift." : "");
    }
    return model;
}

bool WriteDemoProject(const CSiteModel& model, const std::string& path) {
    return WriteFileAtomically(path, WriteProjectXml(model));
}

} // namespace talvo::demo

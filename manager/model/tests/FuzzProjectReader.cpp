// Any bytes as a project file: reading never crashes, and whatever is read writes out as a
// project that reads back to the same tree.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "manager/model/ProjectReader.h"
#include "manager/model/ProjectWriter.h"
#include "manager/model/SiteModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<talvo::MODELINFO> models;
    if (!talvo::ReadProjectXml(data, size, models)) return 0;
    talvo::CSiteModel model;
    model.AddLoadedModels(std::move(models));
    const std::string written = talvo::WriteProjectXml(model);
    std::vector<talvo::MODELINFO> again;
    if (!talvo::ReadProjectXml(written.data(), written.size(), again)) std::abort();
    talvo::CSiteModel reread;
    reread.AddLoadedModels(std::move(again));
    if (talvo::WriteProjectXml(reread) != written) std::abort();
    return 0;
}

/*
 * The initialiser of m_settingsFile reads m_dataFolder after it has been moved in, which works
 * because m_dataFolder is declared first. Destruction removes any shared-project temporary copy.
 */
#include "manager/model/Data.h"

#include <unistd.h>

namespace talvo {

CData::CData(std::string dataFolder, const std::string& exeName, std::string machineKeyPath)
    : m_dataFolder(std::move(dataFolder)),
      m_settingsFile(MakeSettingsPath(m_dataFolder, exeName), m_dataFolder, std::move(machineKeyPath)) {}

CData::~CData() {
    DeleteTempCopy();
}

void CData::DeleteTempCopy() {
    // The unlink result is ignored, but the path is cleared either way, so a second call does
    // nothing.
    if (!openFile.tempCopyPath.empty()) ::unlink(openFile.tempCopyPath.c_str());
    openFile.tempCopyPath.clear();
}

} // namespace talvo

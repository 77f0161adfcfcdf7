#pragma once
// Builds the bytes of a project file from the site model: the XML declaration, the root
// element with one model, group and site element per record (attributes in fixed order)
// and indentation text nodes of a line feed and two spaces per level, in UTF-8.
#include <string>

#include "manager/model/SiteModel.h"

namespace talvo {

std::string WriteProjectXml(const CSiteModel& model);

} // namespace talvo

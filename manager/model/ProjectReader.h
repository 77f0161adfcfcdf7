#pragma once
// Reads the site model from the bytes of a project file. Accepts any line ending, the
// element names model, group and site in any letter case, the id KELDRA in any letter
// case; skips other models, records without a name and every other node; reads a missing
// attribute as the empty text. Any encoding pugixml recognises (UTF-8, UTF-16 with BOM).
#include <cstddef>
#include <string>
#include <vector>

#include "manager/model/ModelRecords.h"

namespace talvo {

// Files larger than this are not read: a project of a few thousand sites is well below.
constexpr std::size_t kMaxProjectFileSize = 16u * 1024u * 1024u;

// True when the bytes are a document whose element is root; out receives the accepted
// models in file order (texts not yet fitted or ordered).
bool ReadProjectXml(const void* bytes, std::size_t size, std::vector<MODELINFO>& out);

} // namespace talvo

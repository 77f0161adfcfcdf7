#pragma once
// The project's companion file: the acknowledgements and maintenance windows every manager of
// the project shares. It lives beside a local project ("campus.xml.alerts") and on the shared
// server under the same kind of name, which the server's file list leaves out.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <alerts version="1">
//     <ack id=".." tab=".." group=".." site=".." fault="256" note=".." by="kim" at=".." until="0"
//          cleared="0" changed=".."/>
//     <maintenance id=".." tab=".." group="" site="" start=".." end=".." note=".." by=".."
//          shutdown="0" cleared="0" changed=".."/>
//   </alerts>
#include <string>

#include "manager/alerts/AlertBook.h"

namespace talvo::alerts {

inline constexpr const char* kCompanionSuffix = ".alerts";

// "campus.xml" -> "campus.xml.alerts"; also for "/campus.xml" on the shared server.
std::string CompanionNameOf(const std::string& projectPath);
// Whether a file name is a companion file (the server's file list hides it).
bool IsCompanionName(const std::string& name);

std::string WriteCompanion(const CAlertBook& book);
// False (book unchanged) when the text is not a companion file; error says why.
bool ReadCompanion(const std::string& text, CAlertBook& book, std::string& error);

} // namespace talvo::alerts

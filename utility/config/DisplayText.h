#pragma once
// Texts stored in the record are UTF-8 when this utility wrote them; a controller set up by
// other tools may hold single-byte text. Shown as UTF-8 when the bytes are valid UTF-8, else
// byte by byte as Latin-1, so that every stored byte shows as some character.
#include <string>

namespace talvo {

std::string StoredTextForDisplay(const std::string& bytes);

} // namespace talvo

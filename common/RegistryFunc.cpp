/*
 * Adapts CRegistryStore to a handle-style interface. It keeps one current key path below a root
 * and reports each call as 1 or 0, with the detailed code left in m_lastResult through Fail and
 * Succeed. An object starts with the root open, because m_hasKey starts true, and OpenKey and
 * CreateKey move the current key down from where it is. CloseKey ends the sequence: nothing in the
 * class sets m_hasKey again, so every later call fails with kResultInvalidHandle.
 */
#include "common/RegistryFunc.h"

#include "common/Utf.h"

using talvo::CRegistryStore;

namespace {
// IoFailed, and any status the switch does not list, falls through to kResultIoFailed.
int32_t ResultOf(CRegistryStore::Status status) {
    switch (status) {
    case CRegistryStore::Status::Ok: return CRegistryFunc::kResultSuccess;
    case CRegistryStore::Status::NotFound: return CRegistryFunc::kResultNotFound;
    case CRegistryStore::Status::IoFailed: break;
    }
    return CRegistryFunc::kResultIoFailed;
}

// A string value is stored as a zero-terminated text: nothing after a NUL survives.
std::string AsStoredText(const std::string& text) { return text.substr(0, text.find('\0')); }

// Length in UTF-16 units as counted by Utf16Length, plus one for the terminator, so "abc" gives 4.
uint32_t CharactersWithTerminator(const std::string& text) {
    return static_cast<uint32_t>(talvo::Utf16Length(text) + 1);
}
}  // namespace

CRegistryFunc::CRegistryFunc() : CRegistryFunc(talvo::RegistryRoot::CurrentUser, false) {}

CRegistryFunc::CRegistryFunc(talvo::RegistryRoot root, bool readOnly) : m_store(root), m_readOnly(readOnly) {}

CRegistryFunc::~CRegistryFunc() {
    if (m_hasKey) CloseKey();
}

int CRegistryFunc::Fail(int32_t result) {
    m_lastResult = result;
    return 0;
}

int CRegistryFunc::Succeed() {
    m_lastResult = kResultSuccess;
    return 1;
}

// The read-only test comes first, so a read-only object without a key reports kResultAccessDenied
// rather than kResultInvalidHandle.
bool CRegistryFunc::CanChange() {
    if (m_readOnly) {
        Fail(kResultAccessDenied);
        return false;
    }
    if (!m_hasKey) {
        Fail(kResultInvalidHandle);
        return false;
    }
    return true;
}

// Drops one trailing backslash, then joins with a backslash. Current "Software" with "Talvo\"
// gives "Software\Talvo", an empty sub-key keeps the current key, and an empty current key gives
// the sub-key alone.
std::string CRegistryFunc::BelowCurrent(std::string subKey) const {
    if (!subKey.empty() && subKey.back() == '\\') subKey.pop_back();
    if (subKey.empty()) return m_currentKey;
    return m_currentKey.empty() ? subKey : m_currentKey + "\\" + subKey;
}

int CRegistryFunc::OpenKey(const std::string& subKey) {
    m_lastType = m_lastSize = 0;
    if (!m_hasKey) return Fail(kResultInvalidHandle);
    std::string path = BelowCurrent(subKey);
    // Recorded before the existence check, so GetKeyPath shows the argument even when the open
    // fails.
    m_keyPath = subKey;
    if (!m_store.KeyExists(path)) return Fail(kResultNotFound);
    m_currentKey = path;
    return Succeed();
}

int CRegistryFunc::CreateKey(const std::string& subKey) {
    m_lastType = m_lastSize = 0;
    if (!CanChange()) return 0;
    std::string path = BelowCurrent(subKey);
    m_keyPath = subKey;
    int32_t result = ResultOf(m_store.CreateKey(path));
    if (result != kResultSuccess) return Fail(result);
    m_currentKey = path;
    return Succeed();
}

int CRegistryFunc::WriteString(const std::string& valueName, const std::string& text) {
    if (!CanChange()) return 0;
    std::string stored = AsStoredText(text);
    int32_t result = ResultOf(m_store.WriteValue(m_currentKey, valueName, stored));
    if (result != kResultSuccess) return Fail(result);
    m_lastType = kTypeString;
    // Sized from the text as stored, so "ab", NUL, "cd" is written as "ab" with size 3.
    m_lastSize = CharactersWithTerminator(stored);
    return Succeed();
}

int CRegistryFunc::ReadString(const std::string& valueName, std::string& text) {
    text.clear();
    m_lastType = m_lastSize = 0;
    if (!m_hasKey) return Fail(kResultInvalidHandle);
    auto value = m_store.ReadValue(m_currentKey, valueName);
    // The store does not tell a missing value from an unreadable file, so both report
    // kResultNotFound.
    if (!value) return Fail(kResultNotFound);
    text = *value;
    m_lastType = kTypeString;
    m_lastSize = CharactersWithTerminator(text);
    return Succeed();
}

int CRegistryFunc::DeleteValue(const std::string& valueName) {
    if (!CanChange()) return 0;
    int32_t result = ResultOf(m_store.DeleteValue(m_currentKey, valueName));
    return result == kResultSuccess ? Succeed() : Fail(result);
}

int CRegistryFunc::FlushKey() { return m_hasKey ? Succeed() : Fail(kResultInvalidHandle); }

int CRegistryFunc::CloseKey() {
    m_lastType = m_lastSize = 0;
    if (!m_hasKey) return Fail(kResultInvalidHandle);
    m_hasKey = false;
    m_currentKey.clear();
    return Succeed();
}

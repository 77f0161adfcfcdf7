#pragma once
// A small wrapper around one open key of the registry store (see RegistryStore.h), created on
// the stack for one task: open or create a key, then read, write or delete string values.
// Results: 1 success, 0 failure, with the registry's result code kept as the last result.
#include <cstdint>
#include <string>

#include "common/RegistryStore.h"

class CRegistryFunc {
public:
    // Result codes the registry reports.
    enum : int32_t {
        kResultSuccess = 0,
        kResultNotFound = 2,        // key or value missing
        kResultAccessDenied = 5,    // a change asked of a read-only object
        kResultInvalidHandle = 6,   // the object has no open key
        kResultIoFailed = 1016,     // the store file could not be read or replaced
    };
    static constexpr uint32_t kTypeString = 1;

    // Current user's root, writable.
    CRegistryFunc();
    // The given root; a read-only object opens keys for reading and refuses every change.
    CRegistryFunc(talvo::RegistryRoot root, bool readOnly);
    ~CRegistryFunc();
    CRegistryFunc(const CRegistryFunc&) = delete;
    CRegistryFunc& operator=(const CRegistryFunc&) = delete;

    // Opens the sub-key below the current key (a trailing backslash is ignored); on failure
    // the current key stays.
    int OpenKey(const std::string& subKey);
    // Creates the sub-key below the current key if missing and makes it the current key.
    int CreateKey(const std::string& subKey);
    int WriteString(const std::string& valueName, const std::string& text);
    // The value's text; emptied when the value is missing or cannot be read.
    int ReadString(const std::string& valueName, std::string& text);
    int DeleteValue(const std::string& valueName);
    // Every write already reached the disk; kept for the callers' usual sequence.
    int FlushKey();
    // Closes the current key; the object then has no key.
    int CloseKey();

    int32_t GetLastResult() const { return m_lastResult; }
    uint32_t GetLastValueType() const { return m_lastType; }
    // Characters of the last string read or written, with its terminating zero.
    uint32_t GetLastValueSize() const { return m_lastSize; }
    // The sub-key path passed to the last open or create.
    const std::string& GetKeyPath() const { return m_keyPath; }
    // Full path of the current key below the root (empty: the root itself).
    const std::string& GetCurrentKey() const { return m_currentKey; }
    bool HasKey() const { return m_hasKey; }
    bool IsReadOnly() const { return m_readOnly; }

private:
    int Fail(int32_t result);
    int Succeed();
    bool CanChange();
    std::string BelowCurrent(std::string subKey) const;

    talvo::CRegistryStore m_store;
    bool m_readOnly = false;
    bool m_hasKey = true;
    std::string m_currentKey;
    std::string m_keyPath;
    int32_t m_lastResult = kResultSuccess;
    uint32_t m_lastType = 0;
    uint32_t m_lastSize = 0;
};

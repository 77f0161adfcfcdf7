#pragma once
// Keeps a secret (the shared-server access code) unreadable in the settings file: sealed
// with libsodium's secretbox under a key that belongs to this machine, stored as base64.
// The key lives in a file only its owner can read; it is made on first use.
#include <string>

namespace talvo {

// The machine key file in the machine's data folder; "" when the system names no such folder.
std::string DefaultMachineKeyPath();

class CCodeProtection {
public:
    explicit CCodeProtection(std::string keyPath);

    // The sealed text of the plain value; false when no key can be had (nothing is
    // written then, so the secret never lands in the file in clear).
    bool Protect(const std::string& plain, std::string& sealed) const;
    // The plain value of a sealed text; false when the text is not one sealed with this
    // machine's key (a plain value from an older file, for instance).
    bool Unprotect(const std::string& sealed, std::string& plain) const;

    const std::string& KeyPath() const { return m_keyPath; }

private:
    // Reads the key; with create, makes a new one when the file is missing.
    bool LoadKey(unsigned char* key, bool create) const;

    std::string m_keyPath;
};

} // namespace talvo

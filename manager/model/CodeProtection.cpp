/*
 * Seals and opens a secret with libsodium's secretbox under a key read from a per-machine file.
 * Protect may create the key file when it is missing, but Unprotect never does, so opening text
 * with no key on the machine simply fails. CreateKeyFile writes a private temporary file and
 * hard-links it into place, so processes that start together end up reading the same key. The
 * sealed text is base64 of the nonce followed by the MAC and ciphertext. Key bytes on the stack
 * are zeroed after each use.
 */
#include "manager/model/CodeProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/StartupUtils.h"

namespace talvo {
namespace {

constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;

bool SodiumReady() {
    // The function-local static runs sodium_init once per process. sodium_init returns 1 when
    // libsodium is already initialised, so only a negative result counts as failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Exactly kKeySize bytes, or false.
bool ReadKeyFile(const std::string& path, unsigned char* key, int& error) {
    // O_NOFOLLOW refuses a symbolic link in place of the key file. errno is passed back so LoadKey
    // can tell a missing file (ENOENT) from other failures.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // One spare byte lets an over-long file be noticed: got then reaches kKeySize + 1 and fails
    // the exact-size test below.
    unsigned char buffer[kKeySize + 1];
    std::size_t got = 0;
    while (got < sizeof(buffer)) {
        ssize_t n = ::read(fd, buffer + got, sizeof(buffer) - got);
        // An interrupted read is retried. Any other error, or end of file, ends the loop with
        // whatever was read.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    error = 0;
    const bool ok = got == kKeySize;
    if (ok) std::copy(buffer, buffer + kKeySize, key);
    // The buffer is wiped whether or not the size matched.
    sodium_memzero(buffer, sizeof(buffer));
    return ok;
}

// Writes a new key beside the target and links it into place, so that two programs
// starting at once agree on one key: the second link fails and both read the first.
void CreateKeyFile(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) CreateDirectoryPath(path.substr(0, slash));
    char suffix[48];
    // The process id in the suffix keeps programs starting together from sharing one temporary
    // file.
    std::snprintf(suffix, sizeof(suffix), ".new.%ld", static_cast<long>(::getpid()));
    const std::string temp = path + suffix;
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    unsigned char key[kKeySize];
    randombytes_buf(key, sizeof(key));
    const bool written = ::write(fd, key, sizeof(key)) == static_cast<ssize_t>(sizeof(key)) && ::fsync(fd) == 0;
    sodium_memzero(key, sizeof(key));
    // The link happens only after a full write, an fsync and a clean close. link fails when the
    // key file already exists, so an existing key is never replaced. The temporary name is removed
    // either way.
    if (::close(fd) == 0 && written) (void)::link(temp.c_str(), path.c_str());
    ::unlink(temp.c_str());
}

} // namespace

std::string DefaultMachineKeyPath() {
    // Without a data folder there is no place for the key, and no key: nothing is sealed then.
    const std::string folder = GetDataFolder();
    // The file name is appended to the folder as it stands, with no separator added.
    return folder.empty() ? std::string() : folder + "talvo-machine.key";
}

CCodeProtection::CCodeProtection(std::string keyPath) : m_keyPath(std::move(keyPath)) {}

// After creating the file it is read again, so the key actually used is whichever one won the
// link. An empty key path, or a libsodium that failed to start, means no key at all.
bool CCodeProtection::LoadKey(unsigned char* key, bool create) const {
    if (!SodiumReady() || m_keyPath.empty()) return false;
    int error = 0;
    if (ReadKeyFile(m_keyPath, key, error)) return true;
    // A key file that exists but is not a key is left alone: it may belong to someone else.
    if (!create || error != ENOENT) return false;
    CreateKeyFile(m_keyPath);
    return ReadKeyFile(m_keyPath, key, error);
}

bool CCodeProtection::Protect(const std::string& plain, std::string& sealed) const {
    unsigned char key[kKeySize];
    if (!LoadKey(key, true)) return false;
    // The box layout is nonce, then MAC, then ciphertext. A 10-byte secret makes a 50-byte box,
    // whose base64 is 68 characters.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce, key);
    sodium_memzero(key, sizeof(key));
    std::string text(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
    // sodium_base64_encoded_len counts the terminating zero. Cutting at it leaves only the base64
    // characters, 68 in the example above.
    text.resize(text.find('\0'));
    sealed = std::move(text);
    return true;
}

bool CCodeProtection::Unprotect(const std::string& sealed, std::string& plain) const {
    if (sealed.empty() || !SodiumReady()) return false;
    std::vector<unsigned char> box(sealed.size());
    std::size_t boxSize = 0;
    const char* end = nullptr;
    // The decode must consume every input character (end reaches the last byte), so any text that
    // is not wholly base64 is refused before a key is read. Decoding never yields more bytes than
    // sealed has characters, so the box is large enough.
    if (sodium_base642bin(box.data(), box.size(), sealed.data(), sealed.size(), nullptr, &boxSize, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != sealed.data() + sealed.size())
        return false;
    // Below nonce plus MAC there is no ciphertext to open, and this check also keeps the
    // subtraction below from underflowing.
    if (boxSize < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return false;
    unsigned char key[kKeySize];
    if (!LoadKey(key, false)) return false;
    const std::size_t cipherSize = boxSize - crypto_secretbox_NONCEBYTES;
    std::string opened(cipherSize - crypto_secretbox_MACBYTES, '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(opened.data()),
                                              box.data() + crypto_secretbox_NONCEBYTES, cipherSize, box.data(), key);
    sodium_memzero(key, sizeof(key));
    // crypto_secretbox_open_easy returns nonzero when the MAC does not verify, for a wrong key or
    // altered text, and plain is then left untouched.
    if (rc != 0) return false;
    plain = std::move(opened);
    return true;
}

} // namespace talvo

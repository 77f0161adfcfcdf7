#include "manager/log/CompoundFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "manager/log/LittleEndian.h"

namespace talvo {
namespace {

constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr std::size_t kSector = 512;
constexpr std::size_t kEntriesPerSector = kSector / 4;
constexpr std::size_t kHeaderDifatSlots = 109;
constexpr std::size_t kMiniStreamCutoff = 4096;
const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

std::size_t SectorsFor(std::size_t bytes) {
    return (bytes + kSector - 1) / kSector;
}

void PutDirectoryEntry(std::string& out, const std::u16string& name, uint8_t type, uint32_t child, uint32_t startSector,
                       uint32_t size) {
    std::size_t begin = out.size();
    for (std::size_t i = 0; i < 32; ++i)
        PutU16(out, i < name.size() ? static_cast<uint16_t>(name[i]) : 0);
    PutU16(out, name.empty() ? 0 : static_cast<uint16_t>((name.size() + 1) * 2));
    PutU8(out, type);
    PutU8(out, 1); // black: a tree of one node per level is trivially balanced
    PutU32(out, kNoEntry);
    PutU32(out, kNoEntry);
    PutU32(out, child);
    out.append(16 + 4 + 8 + 8, '\0'); // class id, state bits, creation and modification times
    PutU32(out, startSector);
    PutU64(out, size);
    out.resize(begin + 128, '\0');
}

} // namespace

std::string BuildCompoundFile(const std::u16string& streamName, const std::string& stream) {
    const std::size_t streamSize = std::max(stream.size(), kMiniStreamCutoff);
    const std::size_t streamSectors = SectorsFor(streamSize);
    const std::size_t directorySectors = 1;

    // The FAT describes every sector including its own and the DIFAT's: grow until it fits.
    std::size_t fatSectors = 1, difatSectors = 0;
    for (;;) {
        std::size_t total = streamSectors + directorySectors + fatSectors + difatSectors;
        std::size_t needFat = (total + kEntriesPerSector - 1) / kEntriesPerSector;
        std::size_t needDifat = needFat > kHeaderDifatSlots
                                    ? (needFat - kHeaderDifatSlots + kEntriesPerSector - 2) / (kEntriesPerSector - 1)
                                    : 0;
        if (needFat == fatSectors && needDifat == difatSectors) break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const uint32_t firstFat = static_cast<uint32_t>(streamSectors);
    const uint32_t firstDifat = static_cast<uint32_t>(firstFat + fatSectors);
    const uint32_t directory = static_cast<uint32_t>(firstDifat + difatSectors);
    const std::size_t totalSectors = directory + directorySectors;

    std::string out;
    out.reserve((1 + totalSectors) * kSector);

    // Header.
    out.append(kSignature, 8);
    out.append(16, '\0');
    PutU16(out, 0x003E); // minor version
    PutU16(out, 0x0003); // major version 3: 512-byte sectors
    PutU16(out, 0xFFFE); // little-endian
    PutU16(out, 9);      // sector shift
    PutU16(out, 6);      // mini sector shift
    out.append(6, '\0');
    PutU32(out, 0); // directory sectors (always 0 in version 3)
    PutU32(out, static_cast<uint32_t>(fatSectors));
    PutU32(out, directory);
    PutU32(out, 0); // transactions
    PutU32(out, static_cast<uint32_t>(kMiniStreamCutoff));
    PutU32(out, kEndOfChain); // no mini FAT
    PutU32(out, 0);
    PutU32(out, difatSectors ? firstDifat : kEndOfChain);
    PutU32(out, static_cast<uint32_t>(difatSectors));
    for (std::size_t i = 0; i < kHeaderDifatSlots; ++i)
        PutU32(out, i < fatSectors ? static_cast<uint32_t>(firstFat + i) : kFreeSector);

    // Stream sectors.
    out.append(stream);
    out.resize(kSector + streamSectors * kSector, '\0');

    // FAT: the stream is one chain, then the FAT and DIFAT markers, then the directory's chain.
    std::string fat;
    fat.reserve(fatSectors * kSector);
    for (std::size_t i = 0; i < streamSectors; ++i)
        PutU32(fat, i + 1 < streamSectors ? static_cast<uint32_t>(i + 1) : kEndOfChain);
    for (std::size_t i = 0; i < fatSectors; ++i)
        PutU32(fat, kFatSector);
    for (std::size_t i = 0; i < difatSectors; ++i)
        PutU32(fat, kDifatSector);
    PutU32(fat, kEndOfChain);
    while (fat.size() < fatSectors * kSector)
        PutU32(fat, kFreeSector);
    out.append(fat);

    // DIFAT sectors: the FAT sector numbers beyond the header's 109, 127 per sector plus a link.
    std::size_t nextFat = kHeaderDifatSlots;
    for (std::size_t d = 0; d < difatSectors; ++d) {
        for (std::size_t i = 0; i < kEntriesPerSector - 1; ++i, ++nextFat)
            PutU32(out, nextFat < fatSectors ? static_cast<uint32_t>(firstFat + nextFat) : kFreeSector);
        PutU32(out, d + 1 < difatSectors ? static_cast<uint32_t>(firstDifat + d + 1) : kEndOfChain);
    }

    // Directory: the root storage and the stream, then two unused entries.
    PutDirectoryEntry(out, u"Root Entry", 5, 1, kEndOfChain, 0);
    PutDirectoryEntry(out, streamName.substr(0, 31), 2, kNoEntry, 0, static_cast<uint32_t>(streamSize));
    for (int i = 0; i < 2; ++i)
        PutDirectoryEntry(out, u"", 0, kNoEntry, 0, 0);
    return out;
}

namespace {

// Reads sector-chained data of a well-formed container; every index is bounds-checked.
class CCompoundReader {
public:
    explicit CCompoundReader(const std::string& file) : m_file(file) {}

    bool Load() {
        if (m_file.size() < 512 || m_file.compare(0, 8, kSignature, 8) != 0) return false;
        if (GetU16(m_file, 28) != 0xFFFE) return false;
        uint16_t shift = GetU16(m_file, 30);
        if (shift != 9 && shift != 12) return false;
        m_sector = std::size_t(1) << shift;
        if (m_file.size() < 2 * m_sector) return false;
        uint16_t miniShift = GetU16(m_file, 32);
        if (miniShift != 6) return false;
        m_miniCutoff = GetU32(m_file, 56);
        uint32_t fatCount = GetU32(m_file, 44);
        uint32_t difat = GetU32(m_file, 68);
        uint32_t difatCount = GetU32(m_file, 72);
        if (fatCount > SectorCount() || difatCount > SectorCount()) return false;

        std::vector<uint32_t> fatSectors;
        for (std::size_t i = 0; i < kHeaderDifatSlots && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(GetU32(m_file, 76 + 4 * i));
        for (uint32_t d = 0; d < difatCount && fatSectors.size() < fatCount; ++d) {
            if (!ValidSector(difat)) return false;
            std::size_t base = Offset(difat);
            std::size_t perSector = m_sector / 4 - 1;
            for (std::size_t i = 0; i < perSector && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(GetU32(m_file, base + 4 * i));
            difat = GetU32(m_file, base + 4 * perSector);
        }
        if (fatSectors.size() != fatCount) return false;
        m_fat.reserve(fatCount * (m_sector / 4));
        for (uint32_t s : fatSectors) {
            if (!ValidSector(s)) return false;
            for (std::size_t i = 0; i < m_sector / 4; ++i)
                m_fat.push_back(GetU32(m_file, Offset(s) + 4 * i));
        }
        if (!ReadChain(GetU32(m_file, 48), m_fat, std::string::npos, m_directory)) return false;
        if (m_directory.size() < 128 || GetU8(m_directory, 66) != 5) return false;

        uint32_t miniFat = GetU32(m_file, 60);
        if (miniFat != kEndOfChain) {
            std::string bytes;
            if (!ReadChain(miniFat, m_fat, std::string::npos, bytes)) return false;
            for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
                m_miniFat.push_back(GetU32(bytes, i));
            if (!ReadChain(GetU32(m_directory, 116), m_fat, GetU64(m_directory, 120), m_miniStream)) return false;
        }
        return true;
    }

    bool FindStream(const std::u16string& name, std::string& stream) {
        // Walk the root's red-black tree of children; a visit bound stops cycles.
        std::vector<uint32_t> pending{GetU32(m_directory, 76)};
        std::size_t entries = m_directory.size() / 128, visits = 0;
        while (!pending.empty() && visits++ <= entries) {
            uint32_t id = pending.back();
            pending.pop_back();
            if (id == kNoEntry || id >= entries) continue;
            std::size_t e = std::size_t(id) * 128;
            uint16_t nameBytes = GetU16(m_directory, e + 64);
            std::u16string entryName;
            for (std::size_t i = 0; i + 2 < nameBytes && i < 64; i += 2)
                entryName.push_back(static_cast<char16_t>(GetU16(m_directory, e + i)));
            if (GetU8(m_directory, e + 66) == 2 && entryName == name) {
                uint64_t size = GetU64(m_directory, e + 120);
                if (m_sector == 512) size &= 0xFFFFFFFFu; // version 3 leaves the high half undefined
                uint32_t start = GetU32(m_directory, e + 116);
                if (size < m_miniCutoff) return ReadMiniChain(start, size, stream);
                return ReadChain(start, m_fat, size, stream);
            }
            pending.push_back(GetU32(m_directory, e + 68));
            pending.push_back(GetU32(m_directory, e + 72));
        }
        return false;
    }

private:
    // Sector 0 starts one sector after the file's start (the header fills the first sector).
    std::size_t SectorCount() const { return m_file.size() / m_sector - 1; }
    bool ValidSector(uint32_t s) const { return s < SectorCount(); }
    std::size_t Offset(uint32_t s) const { return (std::size_t(s) + 1) * m_sector; }

    // Follows a chain in the FAT; with a size, stops (and checks) once that many bytes are read.
    // A chain longer than the file has sectors runs in a loop: it is refused before it could
    // copy any sector twice (a FAT listing the same sector many times would otherwise let a
    // small file ask for gigabytes).
    bool ReadChain(uint32_t start, const std::vector<uint32_t>& fat, uint64_t size, std::string& out) const {
        out.clear();
        std::size_t steps = 0;
        for (uint32_t s = start; s != kEndOfChain; s = fat[s]) {
            if (size != std::string::npos && out.size() >= size) break;
            if (!ValidSector(s) || s >= fat.size() || ++steps > SectorCount()) return false;
            out.append(m_file, Offset(s), m_sector);
        }
        if (size == std::string::npos) return true;
        if (out.size() < size) return false;
        out.resize(size);
        return true;
    }

    bool ReadMiniChain(uint32_t start, uint64_t size, std::string& out) const {
        out.clear();
        std::size_t steps = 0;
        for (uint32_t s = start; out.size() < size; s = m_miniFat[s]) {
            if (s >= m_miniFat.size() || ++steps > m_miniStream.size() / 64) return false;
            std::size_t at = std::size_t(s) * 64;
            if (at + 64 > m_miniStream.size()) return false;
            out.append(m_miniStream, at, 64);
        }
        out.resize(size);
        return true;
    }

    const std::string& m_file;
    std::size_t m_sector = 512;
    uint32_t m_miniCutoff = 4096;
    std::vector<uint32_t> m_fat, m_miniFat;
    std::string m_directory, m_miniStream;
};

} // namespace

bool ReadCompoundStream(const std::string& file, const std::u16string& streamName, std::string& stream) {
    CCompoundReader reader(file);
    return reader.Load() && reader.FindStream(streamName, stream);
}

} // namespace talvo

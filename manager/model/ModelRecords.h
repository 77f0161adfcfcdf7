#pragma once
// The records of the site model: one MODELINFO per tab, its groups and their sites.
// Texts are UTF-8; each has a fixed capacity in UTF-16 code units that counts the
// terminating zero, so a field of 64 holds at most 63 code units.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace talvo {

// The only controller type a model can have.
constexpr int32_t MODEL_TYPE_KELDRA = 218;

constexpr std::size_t kNameCapacity = 64;
constexpr std::size_t kAddrCapacity = 64;
constexpr std::size_t kLinkCapacity = 1024;
constexpr std::size_t kDescCapacity = 1024;

struct SITEINFO {
    int32_t id = 0;   // position in the group's site list
    std::string name; // display name
    std::string addr; // host, or host:port
    std::string link; // reserved; kept and written, never interpreted
    std::string desc; // the note, line breaks escaped as backslash-r / backslash-n
};

struct GROUPINFO {
    int32_t id = 0; // position in the model's group list
    std::string name;
    std::vector<SITEINFO> sites;
};

struct MODELINFO {
    int32_t id = 0; // position in the model list
    int32_t type = MODEL_TYPE_KELDRA;
    std::string name;
    std::vector<GROUPINFO> groups;
};

} // namespace talvo

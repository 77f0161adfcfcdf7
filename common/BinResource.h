#pragma once
// Binary resources compiled into a program (fonts, default files), looked up by numeric id.
#include <cstddef>

namespace talvo {

struct BinResource {
    int id = 0;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// Called by the generated resource file of each program at start-up.
void RegisterBinResource(int id, const unsigned char* data, std::size_t size);

// The resource with that id, or nullptr when the program carries none.
const BinResource* FindBinResource(int id);

}  // namespace talvo

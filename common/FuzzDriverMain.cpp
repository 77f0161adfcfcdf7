// Stand-in main for fuzz targets built without libFuzzer: runs every file named on the
// command line (files or folders of files), then a fixed number of pseudo-random inputs
// derived from them, so the target is exercised by the ordinary test run.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
void Collect(const std::string& path, std::vector<std::string>& out) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* d = ::opendir(path.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string name = e->d_name;
                if (name != "." && name != "..") Collect(path + "/" + name, out);
            }
            ::closedir(d);
        }
        return;
    }
    std::ifstream in(path, std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) Collect(argv[i], seeds);
    if (seeds.empty()) seeds.emplace_back();
    for (const auto& s : seeds) LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    std::mt19937 rng(12345);
    // Sanitizer builds run many times slower and set a smaller number through the environment.
    const char* asked = std::getenv("TALVO_FUZZ_ROUNDS");
    const int rounds = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 20000;
    for (int r = 0; r < rounds; ++r) {
        std::string input = seeds[rng() % seeds.size()];
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 4) {
            case 0:
                if (!input.empty()) input[rng() % input.size()] = static_cast<char>(rng());
                break;
            case 1: input.insert(input.begin() + (input.empty() ? 0 : rng() % (input.size() + 1)), static_cast<char>(rng())); break;
            case 2:
                if (!input.empty()) input.erase(rng() % input.size(), 1 + rng() % 4);
                break;
            default:
                if (!input.empty() && input.size() < 65536) input += input.substr(rng() % input.size());
                break;
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
    std::printf("%zu seeds, %d mutated inputs: no fault\n", seeds.size(), rounds);
    return 0;
}

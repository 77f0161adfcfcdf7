/*
 * Decides from an Accept-Encoding header whether gzip may be sent, and compresses a body into one
 * gzip member with zlib in a single call.
 */
#include "manager/metrics/Gzip.h"

#include <zlib.h>

#include <cctype>
#include <cstdlib>

namespace talvo::metrics {
namespace {

// Also lowercases, so "GZIP" and " Gzip " both compare equal to "gzip".
std::string Trim(std::string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    std::string out(text.substr(first, last - first));
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

bool AcceptsGzip(const char* acceptEncoding) {
    if (!acceptEncoding) return false;
    std::string_view header(acceptEncoding);
    // Items are read left to right and the first gzip, x-gzip or * item decides: "gzip;q=0, *"
    // gives false without looking at the star.
    while (!header.empty()) {
        const size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const size_t semicolon = item.find(';');
        const std::string coding = Trim(item.substr(0, semicolon));
        if (coding != "gzip" && coding != "x-gzip" && coding != "*") continue;
        if (semicolon == std::string_view::npos) return true;
        const std::string parameter = Trim(item.substr(semicolon + 1));
        // A parameter other than q= does not refuse. With q=, strtod reads the weight, so q=0.5
        // accepts, while q=0 or an unreadable number (read as 0) refuses.
        if (parameter.rfind("q=", 0) != 0) return true;
        return std::strtod(parameter.c_str() + 2, nullptr) > 0;
    }
    return false;
}

std::string GzipCompress(std::string_view data) {
    z_stream stream{};
    // 15 window bits plus 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the largest output this input can produce, so one deflate call with
    // Z_FINISH has room for everything and is expected to end with Z_STREAM_END. The string is
    // then cut to total_out.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const size_t written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return {};
    out.resize(written);
    return out;
}

} // namespace talvo::metrics

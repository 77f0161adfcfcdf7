#pragma once
// The metrics of a campus are large and repetitive (every sample repeats its site's labels), so
// the endpoint sends them gzip-compressed to a scraper that accepts it, as Prometheus does.
#include <string>
#include <string_view>

namespace talvo::metrics {

// Whether an Accept-Encoding header accepts gzip ("gzip", "x-gzip" or "*", without q=0).
bool AcceptsGzip(const char* acceptEncoding);
// The data as one gzip member, at the fastest level; empty when zlib fails.
std::string GzipCompress(std::string_view data);

} // namespace talvo::metrics

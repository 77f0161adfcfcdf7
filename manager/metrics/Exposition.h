#pragma once
// Prometheus's text exposition format (version 0.0.4), written by hand: one HELP and one TYPE
// line per metric family, then its samples as `name{label="value",...} number`. Label values
// and help texts are escaped as the format asks, so any tab, group or site name is safe.
// Label sets are passed as ready-made escaped text, so a set that thousands of samples share
// (a site's tab, group, site and address) is escaped once.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace talvo::metrics {

// The content type a scraper is told.
inline constexpr char kExpositionContentType[] = "text/plain; version=0.0.4; charset=utf-8";

enum class MetricType { Counter, Gauge };

// [a-zA-Z_:][a-zA-Z0-9_:]*
bool IsValidMetricName(std::string_view name);
// [a-zA-Z_][a-zA-Z0-9_]*, and not starting with "__" (kept for Prometheus itself).
bool IsValidLabelName(std::string_view name);

// Appends `name="value"` with the value escaped (backslash, double quote and line feed).
// name must be a valid label name.
void AppendLabel(std::string& out, std::string_view name, std::string_view value);
// `a="x",b="y"` from pairs; for label sets built once and used many times.
std::string LabelSet(std::initializer_list<std::pair<std::string_view, std::string_view>> labels);

// A sample value: integers without a fraction, others in the shortest form that reads back
// the same, and NaN, +Inf and -Inf as the format spells them.
std::string FormatValue(double value);

class CExpositionWriter {
public:
    explicit CExpositionWriter(std::string& out) : m_out(out) {}

    // The HELP and TYPE lines of a family. A counter's name ends in "_total".
    void Family(std::string_view name, std::string_view help, MetricType type);
    // A sample: labels is a label set from LabelSet/AppendLabel (may be empty); extraName and
    // extraValue add one more label after them when extraName is not empty.
    void Sample(std::string_view name, std::string_view labels, double value, std::string_view extraName = {},
                std::string_view extraValue = {});

private:
    std::string& m_out;
};

} // namespace talvo::metrics

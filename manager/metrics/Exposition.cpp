/*
 * Builds text in the Prometheus exposition format by appending to a caller's string. The name
 * checks guard metric and label names. AppendLabel and LabelSet escape label values once into text
 * that can be reused, and AppendNumber spells sample values. CExpositionWriter appends a family's
 * HELP and TYPE lines, then each Sample appends one line that joins the prepared label text with
 * an optional extra label.
 */
#include "manager/metrics/Exposition.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace talvo::metrics {
namespace {

bool IsNameStart(char c, bool colonAllowed) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (colonAllowed && c == ':');
}

bool IsNamePart(char c, bool colonAllowed) {
    return IsNameStart(c, colonAllowed) || (c >= '0' && c <= '9');
}

// A digit passes only from the second character on, because the start check rejects it first: "9x"
// fails and "x9" passes.
bool IsValidName(std::string_view name, bool colonAllowed) {
    if (name.empty() || !IsNameStart(name[0], colonAllowed)) return false;
    for (char c : name)
        if (!IsNamePart(c, colonAllowed)) return false;
    return true;
}

void AppendNumber(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "+Inf" : "-Inf";
        return;
    }
    char text[32];
    // Through the integer path 3.0 prints "3" and -0.0 prints "0". The values 0.5 and 1e20, which
    // is not below 2^53, take the double path instead, which gives the shortest text that reads
    // back as the same value.
    std::to_chars_result result;
    // Whole numbers below 2^53 (counts, flags) print as integers.
    if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0)
        result = std::to_chars(text, text + sizeof(text), static_cast<int64_t>(value));
    else
        result = std::to_chars(text, text + sizeof(text), value);
    out.append(text, result.ptr);
}

} // namespace

bool IsValidMetricName(std::string_view name) {
    return IsValidName(name, true);
}

bool IsValidLabelName(std::string_view name) {
    return IsValidName(name, false) && name.substr(0, 2) != "__";
}

void AppendLabel(std::string& out, std::string_view name, std::string_view value) {
    out.append(name);
    out += "=\"";
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        default: out += c; break;
        }
    }
    out += '"';
}

std::string LabelSet(std::initializer_list<std::pair<std::string_view, std::string_view>> labels) {
    std::string out;
    for (const auto& [name, value] : labels) {
        if (!out.empty()) out += ',';
        AppendLabel(out, name, value);
    }
    return out;
}

std::string FormatValue(double value) {
    std::string out;
    AppendNumber(out, value);
    return out;
}

void CExpositionWriter::Family(std::string_view name, std::string_view help, MetricType type) {
    m_out += "# HELP ";
    m_out.append(name);
    m_out += ' ';
    // Help text escapes only backslash and line feed; double quotes stay as they are, unlike in
    // label values.
    for (char c : help) {
        if (c == '\\')
            m_out += "\\\\";
        else if (c == '\n')
            m_out += "\\n";
        else
            m_out += c;
    }
    m_out += "\n# TYPE ";
    m_out.append(name);
    m_out += type == MetricType::Counter ? " counter\n" : " gauge\n";
}

void CExpositionWriter::Sample(std::string_view name, std::string_view labels, double value,
                               std::string_view extraName, std::string_view extraValue) {
    m_out.append(name);
    // With labels site="a" and the extra label state ok, the line is up{site="a",state="ok"} 1.
    // With no labels and no extra name, the braces are left out.
    if (!labels.empty() || !extraName.empty()) {
        m_out += '{';
        m_out.append(labels);
        if (!extraName.empty()) {
            if (!labels.empty()) m_out += ',';
            AppendLabel(m_out, extraName, extraValue);
        }
        m_out += '}';
    }
    m_out += ' ';
    AppendNumber(m_out, value);
    m_out += '\n';
}

} // namespace talvo::metrics

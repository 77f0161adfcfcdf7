/*
 * Converts a CAlertBook to and from the companion XML with pugixml, and builds the companion file
 * name from a project path. WriteCompanion writes one element per acknowledgement, then one per
 * maintenance window, with each field as an attribute, times as 64-bit integers and flags as 0 or
 * 1. ReadCompanion parses into a fresh book and replaces the caller's book only after the whole
 * text has been read, so a failed read leaves it as it was. Attributes that are missing read back
 * as empty strings or zero.
 */
#include "manager/alerts/CompanionFile.h"

#include <pugixml.hpp>
#include <sstream>

namespace talvo::alerts {

std::string CompanionNameOf(const std::string& projectPath) {
    // Plain concatenation; a path that already ends in the suffix gets it a second time.
    return projectPath + kCompanionSuffix;
}

bool IsCompanionName(const std::string& name) {
    const std::string suffix = kCompanionSuffix;
    // The name must be strictly longer than the suffix, so ".alerts" alone is rejected and
    // "x.alerts" is accepted; the comparison is case-sensitive.
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

namespace {

void SetTime(pugi::xml_node node, const char* name, Seconds value) {
    // Passes through long long so the full 64-bit range of Seconds reaches the attribute.
    node.append_attribute(name).set_value(static_cast<long long>(value));
}

Seconds TimeOf(const pugi::xml_node& node, const char* name) {
    // A missing or unreadable attribute gives 0.
    return static_cast<Seconds>(node.attribute(name).as_llong(0));
}

} // namespace

std::string WriteCompanion(const CAlertBook& book) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("alerts");
    // The format version is written, but ReadCompanion never checks it.
    root.append_attribute("version") = 1;
    for (const Acknowledgement& a : book.Acks()) {
        pugi::xml_node n = root.append_child("ack");
        n.append_attribute("id") = a.id.c_str();
        n.append_attribute("tab") = a.room.tab.c_str();
        n.append_attribute("group") = a.room.group.c_str();
        n.append_attribute("site") = a.room.site.c_str();
        n.append_attribute("fault") = a.fault;
        n.append_attribute("note") = a.note.c_str();
        n.append_attribute("by") = a.by.c_str();
        SetTime(n, "at", a.at);
        SetTime(n, "until", a.until);
        // Written as 0 or 1; ReadCompanion treats any nonzero integer as true.
        n.append_attribute("cleared") = a.cleared ? 1 : 0;
        SetTime(n, "changed", a.changed);
    }
    for (const Maintenance& m : book.Maintenances()) {
        pugi::xml_node n = root.append_child("maintenance");
        n.append_attribute("id") = m.id.c_str();
        n.append_attribute("tab") = m.scope.tab.c_str();
        n.append_attribute("group") = m.scope.group.c_str();
        n.append_attribute("site") = m.scope.site.c_str();
        SetTime(n, "start", m.start);
        SetTime(n, "end", m.end);
        n.append_attribute("note") = m.note.c_str();
        n.append_attribute("by") = m.by.c_str();
        n.append_attribute("shutdown") = m.shutDownAnyway ? 1 : 0;
        n.append_attribute("cleared") = m.cleared ? 1 : 0;
        SetTime(n, "changed", m.changed);
    }
    std::ostringstream out;
    // Two-space indent and UTF-8. pugixml escapes quotes, ampersands and angle brackets in
    // attribute values, so names such as the test's "201 <\"&>" survive the round trip.
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

bool ReadCompanion(const std::string& text, CAlertBook& book, std::string& error) {
    pugi::xml_document doc;
    // Given an explicit length, so the parse does not depend on a terminating NUL.
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        error = std::string("not XML: ") + parsed.description();
        return false;
    }
    // Looks only for a top-level <alerts>; another root element, such as <project/>, fails here.
    pugi::xml_node root = doc.child("alerts");
    if (!root) {
        error = "no <alerts> element";
        return false;
    }
    // Filled on its own, so an error partway through cannot leave the caller's book half replaced.
    CAlertBook read;
    for (pugi::xml_node n : root.children("ack")) {
        Acknowledgement a;
        a.id = n.attribute("id").as_string();
        if (a.id.empty()) continue; // an entry without id cannot be merged; it is left out
        // Unlike id, an empty tab, group or site is accepted as it is.
        a.room = RoomName{n.attribute("tab").as_string(), n.attribute("group").as_string(),
                          n.attribute("site").as_string()};
        a.fault = n.attribute("fault").as_uint(0);
        a.note = n.attribute("note").as_string();
        a.by = n.attribute("by").as_string();
        a.at = TimeOf(n, "at");
        a.until = TimeOf(n, "until");
        a.cleared = n.attribute("cleared").as_int(0) != 0;
        a.changed = TimeOf(n, "changed");
        read.Put(std::move(a));
    }
    for (pugi::xml_node n : root.children("maintenance")) {
        Maintenance m;
        m.id = n.attribute("id").as_string();
        if (m.id.empty()) continue;
        m.scope = RoomScope{n.attribute("tab").as_string(), n.attribute("group").as_string(),
                            n.attribute("site").as_string()};
        m.start = TimeOf(n, "start");
        m.end = TimeOf(n, "end");
        m.note = n.attribute("note").as_string();
        m.by = n.attribute("by").as_string();
        m.shutDownAnyway = n.attribute("shutdown").as_int(0) != 0;
        m.cleared = n.attribute("cleared").as_int(0) != 0;
        m.changed = TimeOf(n, "changed");
        read.Put(std::move(m));
    }
    // Child elements other than ack and maintenance were ignored.
    book = std::move(read);
    return true;
}

} // namespace talvo::alerts

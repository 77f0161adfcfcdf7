/*
 * Serialises the site model into project-file bytes with pugixml, inserting its own whitespace
 * text nodes and saving with format_raw so pugixml adds no layout of its own. StringWriter gathers
 * the output into one std::string that WriteProjectXml returns.
 */
#include "manager/model/ProjectWriter.h"

#include <pugixml.hpp>

namespace talvo {
namespace {

// Holds only a reference, so the target string must outlive the writer; each chunk pugixml emits
// is appended in order.
class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

// A line feed followed by two spaces per level, placed before each child and before the
// closing tag of every element that has one.
void Indent(pugi::xml_node parent, int level) {
    // Level 2 gives a line feed and four spaces; level 0 gives a bare line feed before the closing
    // tag of root.
    std::string text = "\n";
    text.append(static_cast<std::size_t>(level) * 2, ' ');
    parent.append_child(pugi::node_pcdata).set_value(text.c_str());
}

} // namespace

std::string WriteProjectXml(const CSiteModel& model) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    doc.append_child(pugi::node_pcdata).set_value("\n");

    pugi::xml_node root = doc.append_child("root");
    for (const MODELINFO& m : model.Models()) {
        Indent(root, 1);
        pugi::xml_node modelNode = root.append_child("model");
        modelNode.append_attribute("id") = "KELDRA";
        modelNode.append_attribute("name") = m.name.c_str();
        for (const GROUPINFO& g : m.groups) {
            Indent(modelNode, 2);
            pugi::xml_node groupNode = modelNode.append_child("group");
            groupNode.append_attribute("name") = g.name.c_str();
            for (const SITEINFO& s : g.sites) {
                Indent(groupNode, 3);
                pugi::xml_node siteNode = groupNode.append_child("site");
                siteNode.append_attribute("name") = s.name.c_str();
                siteNode.append_attribute("addr") = s.addr.c_str();
                siteNode.append_attribute("link") = s.link.c_str();
                siteNode.append_attribute("desc") = s.desc.c_str();
            }
            // Puts the group's closing tag on its own line at its parent's depth; an empty group
            // also gets this node, so it is written with open and close tags rather than
            // self-closed.
            Indent(groupNode, 2);
        }
        Indent(modelNode, 1);
    }
    Indent(root, 0);
    doc.append_child(pugi::node_pcdata).set_value("\n");

    std::string bytes;
    StringWriter writer(bytes);
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return bytes;
}

} // namespace talvo

/*
 * Turns the bytes of a project file into MODELINFO records with pugixml: the document must parse
 * and its element must be named root, then nested loops walk the model, group and site children,
 * keeping element nodes whose names match in any letter case. Each record is filled completely
 * before it is moved into its parent, so a skipped model or group takes everything inside it
 * along.
 */
#include "manager/model/ProjectReader.h"

#include <pugixml.hpp>

#include "manager/model/FieldText.h"

namespace talvo {
namespace {

bool IsElement(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && EqualsIgnoringAsciiCase(node.name(), name);
}

// pugixml hands out "" for a missing attribute, which is what a missing attribute means here.
std::string Attribute(const pugi::xml_node& node, const char* name) {
    return node.attribute(name).value();
}

} // namespace

bool ReadProjectXml(const void* bytes, std::size_t size, std::vector<MODELINFO>& out) {
    out.clear();
    if (size > kMaxProjectFileSize) return false;
    pugi::xml_document doc;
    // No DOCTYPE processing beyond skipping it: no external entities, no entity expansion.
    if (!doc.load_buffer(bytes, size, pugi::parse_default, pugi::encoding_auto)) return false;
    pugi::xml_node root = doc.document_element();
    // Compared exactly, unlike the child names; a document without an element gives a null node
    // with an empty name and fails here.
    if (std::string_view(root.name()) != "root") return false;

    for (pugi::xml_node modelNode : root.children()) {
        if (!IsElement(modelNode, "model")) continue;
        if (!EqualsIgnoringAsciiCase(modelNode.attribute("id").value(), "KELDRA")) continue;
        MODELINFO model;
        model.name = Attribute(modelNode, "name");
        // A model without a name is dropped with all its groups; groups whose sites were all
        // skipped are still kept below.
        if (model.name.empty()) continue;
        for (pugi::xml_node groupNode : modelNode.children()) {
            if (!IsElement(groupNode, "group")) continue;
            GROUPINFO group;
            group.name = Attribute(groupNode, "name");
            if (group.name.empty()) continue;
            for (pugi::xml_node siteNode : groupNode.children()) {
                if (!IsElement(siteNode, "site")) continue;
                SITEINFO site;
                site.name = Attribute(siteNode, "name");
                if (site.name.empty()) continue;
                site.addr = Attribute(siteNode, "addr");
                site.link = Attribute(siteNode, "link");
                site.desc = Attribute(siteNode, "desc");
                group.sites.push_back(std::move(site));
            }
            model.groups.push_back(std::move(group));
        }
        out.push_back(std::move(model));
    }
    return true;
}

} // namespace talvo

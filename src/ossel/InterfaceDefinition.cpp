/*
 * Collects the documentation of a class's script members in the order they are added, then writes
 * it as XML. Each property and method keeps the section that was current when it was added.
 * Parameter and return texts attach to the method added last. WriteDocXml writes all properties,
 * then all methods, and opens a new section element whenever the section pointer changes.
 */
#include "ossel/InterfaceDefinition.h"

#include "ossel/DocWriter.h"

namespace ossel {

const char kDefaultSection[] = "Members";

void CInterfaceDefinitionBase::AppendProperty(interface_property* binding, const char* text) {
    // After a property, AddParamDoc and AddReturnDoc have no method to attach to and are dropped.
    lastMethod_ = -1;
    // The default is stored in section_, so later members keep it until SetSection changes it.
    if (!section_) section_ = kDefaultSection;
    properties_.push_back({binding, text, section_});
}

void CInterfaceDefinitionBase::AppendMethod(interface_method* binding, const char* text) {
    if (!section_) section_ = kDefaultSection;
    methods_.push_back({binding, text, std::string(), {}, section_});
    lastMethod_ = static_cast<int>(methods_.size()) - 1;
}

void CInterfaceDefinitionBase::AddParamDoc(const char* name, const char* text) {
    if (lastMethod_ < 0) return;
    TMethodEntry& entry = methods_[static_cast<std::size_t>(lastMethod_)];
    // A variable-argument method (no parameter types) takes no parameter texts.
    if (!entry.binding->GetParamTypes()) return;
    entry.params.emplace_back(name, text);
}

void CInterfaceDefinitionBase::AddReturnDoc(const char* text) {
    if (lastMethod_ < 0) return;
    methods_[static_cast<std::size_t>(lastMethod_)].returnText = text ? text : "";
}

void CInterfaceDefinitionBase::WriteDocXml(std::string& out) const {
    if (!classInfo_.empty()) out += "\t<classinfo>" + classInfo_ + "</classinfo>\n";

    const char* open = nullptr;
    // Sections are compared by pointer. Properties in A and B followed by methods in A write three
    // elements: A, B, A.
    auto enter = [&](const char* section) {
        if (section == open) return;
        if (open) out += "\t</section>\n";
        open = section;
        if (open) {
            out += "\t<section description=\"";
            out += open;
            out += "\">\n";
        }
    };

    for (const TPropertyEntry& p : properties_) {
        enter(p.section);
        out += "\t\t<prop name=\"";
        out += p.binding->GetName();
        out += "\" type=\"";
        out += DocTypeName(p.binding->GetType());
        out += "\">\n\t\t\t<description>";
        out += p.text ? p.text : "";
        out += "</description>\n\t\t</prop>\n";
    }

    for (const TMethodEntry& m : methods_) {
        enter(m.section);
        out += "\t\t<method name=\"";
        out += m.binding->GetName();
        out += "\" return=\"";
        out += DocTypeName(m.binding->GetReturnType());
        out += "\">\n\t\t\t<description>";
        out += m.text ? m.text : "";
        out += "</description>\n";
        if (!m.returnText.empty()) out += "\t\t\t<return>" + m.returnText + "</return>\n";
        // Parameters beyond the documented ones are written with their type only; extra parameter
        // texts beyond the declared parameters are never written.
        if (const std::vector<CType*>* params = m.binding->GetParamTypes()) {
            for (std::size_t i = 0; i < params->size(); ++i) {
                out += "\t\t\t<param type=\"";
                out += DocTypeName((*params)[i]);
                if (i < m.params.size()) {
                    out += "\" name=\"";
                    out += m.params[i].first ? m.params[i].first : "";
                    out += "\">";
                    out += m.params[i].second ? m.params[i].second : "";
                    out += "</param>\n";
                } else {
                    out += "\"/>\n";
                }
            }
        } else {
            out += "\t\t\t<param type=\"...\"/>\n";
        }
        out += "\t\t</method>\n";
    }

    // Closes the last section still open.
    if (open) out += "\t</section>\n";
}

}  // namespace ossel

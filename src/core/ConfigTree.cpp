/*
 * Builds and prints the configuration tree. A section owns its properties and child sections
 * through raw pointers and deletes them with itself, while a property keeps its values by value.
 * Write walks the tree depth-first, printing each section's properties before its children.
 */
#include "core/ConfigTree.h"

#include <sstream>
#include <utility>

CConfigProperty::CConfigProperty(std::string name_) : name(std::move(name_)) {}

void CConfigProperty::AddValue(CConfigValue value) { values.push_back(std::move(value)); }

const CConfigValue& CConfigProperty::GetValue(unsigned i) const {
    // Handed out by const reference: no caller can turn the shared value into something else.
    static const CConfigValue none;
    // An index past the end, such as 5 on a two-value property, returns a static
    // default-constructed value.
    return i < values.size() ? values[i] : none;
}

void CConfigProperty::Write(std::ostream& out) const {
    out << name << " =";
    for (const CConfigValue& value : values) {
        out << ' ';
        value.Write(out);
    }
}

std::string CConfigProperty::ToString() const {
    std::ostringstream text;
    Write(text);
    return text.str();
}

CConfigSection* NextConfigSection(CConfigSectionRange& range) {
    // Returns the current element and advances. Changing the section's vector during a walk can
    // invalidate the iterators held in the range.
    return range.current == range.end ? nullptr : *range.current++;
}

CConfigProperty* NextConfigProperty(CConfigPropertyRange& range) {
    return range.current == range.end ? nullptr : *range.current++;
}

CConfigSection::CConfigSection(std::string name_) : name(std::move(name_)) {}

CConfigSection::~CConfigSection() {
    // Each property and child must be held by one section only, since each pointer is deleted
    // here.
    for (CConfigProperty* property : properties) delete property;
    for (CConfigSection* child : children) delete child;
}

void CConfigSection::AddProperty(CConfigProperty* property) {
    if (property) properties.push_back(property);
}

void CConfigSection::AppendSection(CConfigSection* section) {
    if (section) children.push_back(section);
}

// The child stays owned by this section; the returned pointer is for filling it in.
CConfigSection* CConfigSection::AddSection(const std::string& childName) {
    auto* child = new CConfigSection(childName);
    children.push_back(child);
    return child;
}

CConfigProperty* CConfigSection::FindProperty(const std::string& propertyName) const {
    for (CConfigProperty* property : properties)
        if (property->name == propertyName) return property;
    return nullptr;
}

CConfigSection* CConfigSection::FindSection(const std::string& sectionName) const {
    for (CConfigSection* child : children)
        if (child->name == sectionName) return child;
    return nullptr;
}

void CConfigSection::Write(std::ostream& out, std::int32_t depth) const {
    const bool named = !name.empty();
    if (named) {
        WriteIndent(out, depth);
        out << name << " {" << std::endl;
        // For the nameless root at depth 0, a child "ship" opens at depth 0 and its properties
        // print at depth 1.
        ++depth;
    }
    for (const CConfigProperty* property : properties) {
        WriteIndent(out, depth);
        property->Write(out);
        out << std::endl;
    }
    for (const CConfigSection* child : children) child->Write(out, depth);
    if (named) {
        // depth was raised above, so the closing brace lines up with the section name.
        WriteIndent(out, depth - 1);
        out << '}' << std::endl;
    }
}

void DeleteConfigSection(CConfigSection* section) { delete section; }

void WriteIndent(std::ostream& out, std::int32_t depth) {
    static const char tabs[] = "\t\t\t\t\t\t\t\t";
    // Writes whole runs of the 8-tab string, then the rest. Depth 19 gives 8, 8 and 3 tabs; zero
    // or a negative depth writes nothing.
    for (; depth >= 8; depth -= 8) out.write(tabs, 8);
    if (depth > 0) out.write(tabs, depth);
}

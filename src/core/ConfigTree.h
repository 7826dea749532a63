#pragma once

// The configuration tree: sections holding properties and child sections, properties holding values.
// Lookups compare names exactly (case-sensitive) and take the first match.

#include "core/ConfigValue.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class CConfigProperty {
public:
    CConfigProperty() = default;
    explicit CConfigProperty(std::string name_);

    // Appends the value (strings are the property's own copy).
    void AddValue(CConfigValue value);

    // The i-th value, or a shared value of type none when there is no such value, so that the
    // conversions of a missing value give false, 0, 0.0 and "".
    const CConfigValue& GetValue(unsigned i) const;
    std::size_t GetValueCount() const { return values.size(); }

    // name, " =", then " " and each value.
    void Write(std::ostream& out) const;
    std::string ToString() const;

    std::string name;
    std::vector<CConfigValue> values;
};

class CConfigSection;

// A walk over a section's child or property list; Next... returns null once it is exhausted.
struct CConfigSectionRange {
    std::vector<CConfigSection*>::const_iterator current, end;
};
struct CConfigPropertyRange {
    std::vector<CConfigProperty*>::const_iterator current, end;
};
CConfigSection* NextConfigSection(CConfigSectionRange& range);
CConfigProperty* NextConfigProperty(CConfigPropertyRange& range);

// A node of the tree. It owns its properties and child sections.
class CConfigSection {
public:
    CConfigSection() = default;
    explicit CConfigSection(std::string name_);
    ~CConfigSection();
    CConfigSection(const CConfigSection&) = delete;
    CConfigSection& operator=(const CConfigSection&) = delete;

    void AddProperty(CConfigProperty* property);  // takes ownership
    void AppendSection(CConfigSection* section);  // takes ownership
    CConfigSection* AddSection(const std::string& childName);

    CConfigProperty* FindProperty(const std::string& propertyName) const;
    CConfigSection* FindSection(const std::string& sectionName) const;

    CConfigSectionRange GetChildRange() const { return {children.begin(), children.end()}; }
    CConfigPropertyRange GetPropertyRange() const { return {properties.begin(), properties.end()}; }

    // Prints the section in configuration syntax. A nameless section prints no braces: its contents
    // appear at its own depth.
    void Write(std::ostream& out, std::int32_t depth) const;
    void WriteRoot(std::ostream& out) const { Write(out, 0); }

    std::string name;
    std::vector<CConfigProperty*> properties;
    std::vector<CConfigSection*> children;
};

// Destroys the section with its subtree.
void DeleteConfigSection(CConfigSection* section);

// depth tab characters.
void WriteIndent(std::ostream& out, std::int32_t depth);

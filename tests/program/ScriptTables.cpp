/*
 * Turns the property and method tables held in ossel class records into rows of a name and a type
 * written as the manual writes types. ExpectClassTable compares those rows with a written list and
 * gathers every difference into one report per class, which is raised as a single failure;
 * RegisteredMembers hands the same rows to other tests. Each public entry calls
 * EnsureProgramClassesRegistered first, so registration runs lazily, once per process.
 */
#include "ScriptTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <sstream>

#include "app/Multithreading.h"
#include "ossel/CPPExports.h"
#include "ossel/DocWriter.h"
#include "ossel/ObjectInterface.h"
#include "ossel/RegisterClasses.h"
#include "program/Program.h"

namespace scripttables {

namespace {

struct TRow {
    std::string name;
    std::string type;
};

// A method returning float with parameters int and string gives "float(int,string)"; a null
// parameter list gives "float(...)".
std::string MethodType(const ossel::interface_method& method) {
    std::string type = ossel::DocTypeName(method.GetReturnType()) + "(";
    if (const std::vector<ossel::CType*>* params = method.GetParamTypes()) {
        for (std::size_t i = 0; i < params->size(); ++i) {
            if (i) type += ",";
            type += ossel::DocTypeName((*params)[i]);
        }
    } else {
        type += "...";
    }
    return type + ")";
}

// 'p' reads the property table and 'm' the method table; any other kind, or a record without that
// table, gives an empty list.
std::vector<TRow> Registered(const ossel::TClassRecord& record, char kind) {
    std::vector<TRow> rows;
    if (kind == 'p' && record.properties)
        for (const ossel::interface_property* p : record.properties->Items())
            rows.push_back({p->GetName(), ossel::DocTypeName(p->GetType())});
    if (kind == 'm' && record.methods)
        for (const ossel::interface_method* m : record.methods->Items()) rows.push_back({m->GetName(), MethodType(*m)});
    return rows;
}

// The first row with that name, or nullptr when there is none.
const TRow* FindRow(const std::vector<TRow>& rows, const std::string& name) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const TRow& r) { return r.name == name; });
    return it == rows.end() ? nullptr : &*it;
}

// Every difference between the two lists of one kind, one line each.
void CompareKind(const char* what, const std::vector<TRow>& expected, const std::vector<TRow>& registered,
                 std::ostringstream& report) {
    // Each later copy is reported once per earlier one: a name listed three times gives 1 + 2 = 3
    // lines.
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (expected[i].name == expected[j].name)
                report << "  listed twice: " << what << ' ' << expected[i].name << '\n';
    for (const TRow& e : expected) {
        const TRow* r = FindRow(registered, e.name);
        if (!r)
            report << "  missing " << what << ' ' << e.name << " (" << e.type << ")\n";
        else if (r->type != e.type)
            report << "  " << what << ' ' << e.name << ": expected " << e.type << ", registered " << r->type << '\n';
    }
    for (const TRow& r : registered)
        if (!FindRow(expected, r.name)) report << "  unexpected " << what << ' ' << r.name << " (" << r.type << ")\n";

    // Order, over the names both lists have: each name that does not follow the one the list puts before it.
    std::vector<std::string> expectedOrder, registeredOrder;
    // Order is compared only over names that both lists hold, so a missing or extra member does
    // not shift every later position; a moved member still reports each position it displaces,
    // e.g. expected A B C against registered B C A gives three lines.
    for (const TRow& e : expected)
        if (FindRow(registered, e.name)) expectedOrder.push_back(e.name);
    for (const TRow& r : registered)
        if (FindRow(expected, r.name)) registeredOrder.push_back(r.name);
    for (std::size_t i = 0; i < expectedOrder.size() && i < registeredOrder.size(); ++i)
        if (expectedOrder[i] != registeredOrder[i])
            report << "  " << what << " order at " << i << ": expected " << expectedOrder[i] << ", registered "
                   << registeredOrder[i] << '\n';
}

}  // namespace

// The early return keeps the providers from running twice and the exit hook from being added
// twice.
void EnsureProgramClassesRegistered() {
    if (ossel::ScriptClassesRegistered()) return;
    ProvideScriptClasses();
    InitScriptTypes();
    // The prototypes the providers made go as at the end of a run (before the leak check, which runs last).
    std::atexit([] { ShutdownApp(); });
}

// A name that is not a class gives an empty list and no failure; callers decide what that means.
std::vector<TRegisteredMember> RegisteredMembers(const char* className) {
    EnsureProgramClassesRegistered();
    std::vector<TRegisteredMember> members;
    const ossel::TClassRecord* record = ossel::FindClassRecord(className);
    if (!record) return members;
    for (char kind : {'p', 'm'})
        for (TRow& row : Registered(*record, kind)) members.push_back({kind, std::move(row.name), std::move(row.type)});
    return members;
}

void ExpectClassTable(const char* className, const char* scriptBase, const std::vector<TMember>& members) {
    EnsureProgramClassesRegistered();
    const ossel::TClassRecord* record = ossel::FindClassRecord(className);
    if (!record) {
        ADD_FAILURE() << className << " is not a registered class";
        return;
    }
    std::ostringstream report;
    // The base is found through the class index; a class with none prints "(none)", which matches
    // a null scriptBase.
    const ossel::TClassRecord* base = ossel::GetClassRecord(ossel::GetBaseClassIndex(ossel::FindClassIndex(className)));
    const std::string baseName = base ? base->name : "(none)";
    if (baseName != (scriptBase ? scriptBase : "(none)"))
        report << "  script base: expected " << (scriptBase ? scriptBase : "(none)") << ", registered " << baseName
               << '\n';

    // A kind other than p or m is reported here and then ignored by both per-kind comparisons.
    for (const TMember& m : members)
        if (m.kind != 'p' && m.kind != 'm')
            report << "  kind '" << m.kind << "' of " << m.name << " is neither p nor m\n";
    for (char kind : {'p', 'm'}) {
        std::vector<TRow> expected;
        for (const TMember& m : members)
            if (m.kind == kind) expected.push_back({m.name, m.type});
        CompareKind(kind == 'p' ? "property" : "method", expected, Registered(*record, kind), report);
    }
    const std::string text = report.str();
    // One failure per class, carrying every difference line at once.
    EXPECT_TRUE(text.empty()) << className << "'s member table differs:\n" << text;
}

}  // namespace scripttables

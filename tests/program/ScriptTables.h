#pragma once

// Checks the member tables that start-up registers against lists written from the class descriptions. The
// registration is the program's own: ProvideScriptClasses() and then ossel::RegisterScriptClasses() (through
// the application's InitScriptTypes), once per process, exactly as a start-up does.
//
//   scripttables::ExpectClassTable("CScriptRand", "CScriptableClass", {
//       {'m', "SetSeed", "void(int)"},
//       {'m', "frand", "float()"},
//   });
//
// Types are written as the script manual writes them: "int", "float", "bool", "string", "void" or a class
// name. A method's type is "ret(arg,arg)" without spaces; one that takes any arguments is "ret(...)".

#include <string>
#include <vector>

namespace scripttables {

struct TMember {
    char kind;         // 'p' property, 'm' method
    const char* name;  // as scripts use it, case included
    const char* type;  // property: its script type; method: "ret(arg,arg)", a variadic one "ret(...)"
};

// Expects the class to be registered with that script base (null: none) and exactly these members, in
// registration order (properties and methods each in their own order as given); reports every difference by
// name as a test failure.
void ExpectClassTable(const char* className, const char* scriptBase, const std::vector<TMember>& members);

// Registers the program's classes when this process has not yet done so (ExpectClassTable calls it too).
void EnsureProgramClassesRegistered();

struct TRegisteredMember {
    char kind;
    std::string name;
    std::string type;  // in the form of TMember::type
};

// The members the class registered, properties first, each kind in registration order; empty for a name that
// is not a class.
std::vector<TRegisteredMember> RegisteredMembers(const char* className);

}  // namespace scripttables

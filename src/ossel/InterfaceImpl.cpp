/*
 * Builds and throws the script runtime errors of the member bindings: a member used on an object
 * of the wrong class, an argument or property value of the wrong class, and a wrong argument
 * count. Each message names the classes through DocTypeName.
 */
#include "ossel/InterfaceImpl.h"

#include "ossel/DocWriter.h"
#include "ossel/Exceptions.h"

namespace ossel {
namespace detail {

namespace {
std::string ObjectClassName(CObjectInterface* object) {
    // A null object is named "NULL" in the message.
    if (!object) return "NULL";
    return DocTypeName(object->GetType());
}
}  // namespace

void ThrowWrongObject(const char* what, const char* memberName, CType* expected, CObjectInterface* object) {
    throw CScriptRuntimeError(std::string("Trying to use ") + what + " \"" + memberName + "\" of class '" +
                              DocTypeName(expected) + "' on an object of class '" + ObjectClassName(object) + "'.");
}

// position counts from 1, as the bindings pass it.
void ThrowWrongArgument(const char* methodName, int position, CType* expected, CObjectInterface* given) {
    throw CScriptRuntimeError("Method \"" + std::string(methodName) + "\" awaits arg. " + std::to_string(position) +
                              " of type '" + DocTypeName(expected) + "', whereas you provided '" +
                              ObjectClassName(given) + "'.");
}

void ThrowWrongValue(const char* propertyName, CType* expected, CObjectInterface* given) {
    throw CScriptRuntimeError("Property \"" + std::string(propertyName) + "\" awaits a value of type '" +
                              DocTypeName(expected) + "', whereas you provided '" + ObjectClassName(given) + "'.");
}

void ThrowArgCount(const char* methodName, int given, int declared) {
    throw CScriptRuntimeError("Passing " + std::to_string(given) + " arguments to \"" + methodName + "\", should be " +
                              std::to_string(declared) + ".");
}

}  // namespace detail
}  // namespace ossel

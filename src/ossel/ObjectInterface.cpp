#include "ossel/ObjectInterface.h"

#include <string>

#include "ossel/DocWriter.h"
#include "ossel/Exceptions.h"

namespace ossel {

void interface_method_known_params::CheckArgCount(int count) const {
    if (count == static_cast<int>(paramTypes_.size())) return;
    throw CScriptRuntimeError("Passing " + std::to_string(count) + " arguments to \"" + GetName() + "\", should be " +
                              std::to_string(paramTypes_.size()) + ".");
}

void interface_method_known_params::CheckArgTypes(CType* const* types) const {
    for (std::size_t i = 0; i < paramTypes_.size(); ++i) {
        if (types[i] == paramTypes_[i]) continue;
        throw CScriptRuntimeError("Method \"" + std::string(GetName()) + "\" awaits arg. " + std::to_string(i + 1) +
                                  " of type '" + DocTypeName(paramTypes_[i]) + "', whereas you provided '" +
                                  DocTypeName(types[i]) + "'.");
    }
}

}  // namespace ossel

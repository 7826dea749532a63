#pragma once

// The script string class: its type object ("string", class index 0) and its script methods Length, Left,
// Right, Mid and ToInt. Characters are bytes; counts and positions are compared as unsigned 32-bit numbers,
// so a negative count means "everything".

#include "ossel/InterfaceImpl.h"

namespace ossel {

class CType;
class CStringObject;

// The string type: the registered type named "string", made on the first call.
CType* CreateStringType();

// Registers the string class (record, type object) as the next class and runs its definition function;
// called while the basic types are made, so that it becomes class index 0 (later calls only return the
// type). Returns the string type.
CType* RegisterStringClass();

// The definition function of the string class.
void DefineStringScriptInterface();

// The members, on the string they are called on; a NULL string reads as the empty text.
int StringLength(CStringObject* s);
TStringSlice StringLeft(CStringObject* s, int nCount);
TStringSlice StringRight(CStringObject* s, int nCount);
TStringSlice StringMid(CStringObject* s, int iFirst, int nCount);
int StringToInt(CStringObject* s);

}  // namespace ossel

#pragma once

namespace ossel {
class CInterfaceDefinitionBase;
}

// Hands the definition functions of the game world's scriptable classes (the game-class bases, the actor
// kinds and the other game objects built so far, and the actor and located-object arrays) to the class
// registration; start-up calls it before ossel::RegisterScriptClasses, beside the other subsystems'
// providers.
void ProvideGameScriptClasses();

// Documents the one parameter of the method registered last as "filename", the name of a model file,
// with the given text (the level loaders' parameter).
void AddFileNameParamDoc(ossel::CInterfaceDefinitionBase& definition, const char* text);

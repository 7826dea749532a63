#pragma once

// Hands the definition functions of CXboxGamepadInput, CGameInput and CGameInput_Keyboard (with their
// typed type objects) to the class registration; start-up calls it before ossel::RegisterScriptClasses.
void ProvideInputScriptClasses();

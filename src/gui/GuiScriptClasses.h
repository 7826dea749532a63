#pragma once

// Hands the definition functions of the GUI classes (with their typed type objects) to the class
// registration; start-up calls it before ossel::RegisterScriptClasses.
void ProvideGuiScriptClasses();

#pragma once

// Hands the definition functions of CStringWrap, CDialogueSentence and CDialogue (with their typed type
// objects) to the class registration; start-up calls it before ossel::RegisterScriptClasses.
void ProvideTextScriptClasses();

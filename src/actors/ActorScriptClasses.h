#pragma once

// The definition functions of the actor kinds and the other game objects built so far; the game world's
// ProvideGameScriptClasses hands them on.
void ProvideActorScriptClasses();
// Weapons, projectiles, beams and the weapon array.
void ProvideShotScriptClasses();
// The AI controllers and modules.
void ProvideAIScriptClasses();

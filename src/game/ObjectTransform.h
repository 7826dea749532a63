#pragma once

// Writes an object's place into what shows and simulates it: its model node and its rigid body.

class CLocatedNamedObject;

// The model node takes the object's position and orientation (the explicit model orientation when the
// object has one set, else the heading about the vertical axis: a weapon's own `rotation`, every other
// kind's `modelRotation` turned back by a quarter) and its subtree's world matrices are brought up to date
// (with changedOnly, only the marked parts); the body, when there is one, stands at (x, y, 0) turned by
// `rotation` about z. Beams and objects without a model are left alone.
void SyncObjectTransform(CLocatedNamedObject* object, bool changedOnly);

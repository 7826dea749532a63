#pragma once

// Argument packs of the script events that game objects raise, and the small numeric helpers of the actor
// code. A pack lives on the caller's stack for one call and takes no reference on the objects it carries.

#include <cstdint>
#include <string>

#include "ossel/Args.h"
#include "ossel/ScriptVector.h"
#include "platform/d3d/D3DX9Math.h"

class CActor;
class CProjectile;

using CActorArgs = ossel::CArgsImpl1<CActor*>;
using CProjectileArgs = ossel::CArgsImpl1<CProjectile*>;
using CActorProjectileArgs = ossel::CArgsImpl2<CActor*, CProjectile*>;
using CFloatArgs = ossel::CArgsImpl1<float>;
using CActorFloatArgs = ossel::CArgsImpl2<CActor*, float>;
using CStringArgs = ossel::CArgsImpl1<std::string>;
using CStringFloatArgs = ossel::CArgsImpl2<std::string, float>;
using CIntArgs = ossel::CArgsImpl1<std::int32_t>;
// The other actor, the contact position and normal, the depth; the vectors live on the caller's stack.
using CContactArgs = ossel::CArgsImpl4<CActor*, CVector*, CVector*, float>;

// Game objects pass themselves as CActor (the script type of every object passed as an actor).
CActorArgs MakeActorArgs(CActor* object);
CProjectileArgs MakeProjectileArgs(CProjectile* projectile);
CActorProjectileArgs MakeActorProjectileArgs(CActor* object, CProjectile* projectile);
CFloatArgs MakeFloatArgs(float x);
CActorFloatArgs MakeActorFloatArgs(CActor* object, float x);
// The text becomes a new script string.
CStringArgs MakeStringArgs(const std::string& text);
CStringFloatArgs MakeStringFloatArgs(const std::string& text, float x);
CIntArgs MakeIntArgs(std::int32_t n);

// Moves current toward target by at most |step|, never past it.
float MoveTowards(float current, float step, float target);
// Raises each component of the running maximum to the point's where the point's is larger.
void GrowBoxMax(const D3DXVECTOR3& point, D3DXVECTOR3& runningMax);
// Lowers each component of the running minimum to the point's where the point's is smaller.
void GrowBoxMin(const D3DXVECTOR3& point, D3DXVECTOR3& runningMin);
// Four channels to one A8R8G8B8 value: 255 at 1 or more, 0 at 0 or less, else channel × 255 + 0.5
// truncated.
std::uint32_t ColorToARGB(float r, float g, float b, float a);

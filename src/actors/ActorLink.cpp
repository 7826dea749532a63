/*
 * Forwards actor links to the object link, casting stored objects back to actors.
 */
#include "actors/ActorLink.h"

#include "actors/Actor.h"

CActor* CActorLink::Get() const { return static_cast<CActor*>(link_.Get()); }

void CActorLink::Set(CActor* actor) { link_.Set(actor); }

void CActorLink::ActorGone(CActor* actor) { CObjectLink::ObjectGone(actor); }

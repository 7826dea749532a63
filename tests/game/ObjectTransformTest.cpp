// The transform sync: what an object's model node and body take from the object.

#include "game/ObjectTransform.h"

#include <cmath>
#include <vector>

#include <ode/ode.h>

#include "game/GameWorldFixture.h"
#include "game/LocatedNamedObject.h"
#include "scene/SceneNode.h"

namespace {

using gametest::GameWorld;

// Object whose type code is chosen for each case, since the sync picks its rules by type.
class CKind : public CLocatedNamedObject {
public:
    explicit CKind(std::int32_t typeCode) : CLocatedNamedObject(""), typeCode_(typeCode) {}
    std::int32_t GetTypeCode() override { return typeCode_; }

private:
    std::int32_t typeCode_;
};

// Turn of `angle` about z, built with only the roll set.
D3DXQUATERNION AboutZ(float angle) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, 0, 0, angle);
    return q;
}

TEST_F(GameWorld, TheSyncWritesTheHeadingAndPlaceIntoModelAndBody) {
    D3DXQUATERNION explicitTurn;
    D3DXQuaternionRotationYawPitchRoll(&explicitTurn, 0.3f, 0.2f, 0.1f);
    struct Case {
        const char* what;
        std::int32_t typeCode;
        bool orientationSet;
        D3DXQUATERNION expected;
    } cases[] = {
        {"an actor turns by its model rotation, a quarter back", TYPE_ACTOR, false, AboutZ(2.0f - 1.5707964f)},
        {"a weapon by its own heading", TYPE_WEAPON, false, AboutZ(0.5f)},
        {"a set orientation wins", TYPE_ACTOR, true, explicitTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKind object(c.typeCode);
        object.model = new CSceneNode();
        object.position.x = 10;
        object.position.y = 20;
        object.position.z = 3;
        object.rotation = 0.5f;
        // modelRotation 2.0 differs from rotation 0.5 so the cases can tell which one the sync
        // reads. An actor expects 2.0 − 1.5707964, about 0.429 rad about z; a weapon expects 0.5.
        object.modelRotation = 2.0f;
        object.modelOrientationSet = c.orientationSet;
        // modelOrientation is filled in for every case, but only the case with modelOrientationSet
        // expects it back.
        object.modelOrientation = explicitTurn;
        object.odeBody = dBodyCreate(game->odeWorld);
        SyncObjectTransform(&object, false);
        const D3DXQUATERNION& q = object.model->Motion().GetRotation();
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
        EXPECT_EQ((std::vector<float>{object.model->world._41, object.model->world._42, object.model->world._43}),
                  (std::vector<float>{10, 20, 3}))
            << "the world matrix follows at once";
        const dReal* at = dBodyGetPosition(object.odeBody);
        // The body takes x and y, but its z stays 0 while the model's z is 3.
        EXPECT_EQ((std::vector<dReal>{at[0], at[1], at[2]}), (std::vector<dReal>{10, 20, 0}));
        // Element 4 of ODE's row-major 3x4 rotation is the sine of a turn about z, so the body
        // follows rotation 0.5, not the model rotation.
        EXPECT_NEAR(dBodyGetRotation(object.odeBody)[4], std::sin(0.5), 1e-6) << "the body by rotation";
        dBodyDestroy(object.odeBody);
        object.odeBody = nullptr;
    }

    // Beams and objects without a model are left alone.
    CKind beam(TYPE_BEAM);
    beam.model = new CSceneNode();
    beam.position.x = 10;
    SyncObjectTransform(&beam, false);
    // x still at 0 shows that the beam's model was not written.
    EXPECT_EQ(beam.model->Motion().GetPosition().x, 0.0f);
    CKind bare(TYPE_ACTOR);
    bare.odeBody = dBodyCreate(game->odeWorld);
    bare.position.x = 10;
    SyncObjectTransform(&bare, false);
    // Without a model, the body is not moved either.
    EXPECT_EQ(dBodyGetPosition(bare.odeBody)[0], 0);
    dBodyDestroy(bare.odeBody);
    bare.odeBody = nullptr;
}

}  // namespace

#pragma once

// A game object with a place in the world: position, heading and centre, the model (a scene-node tree)
// with its sockets, fire sockets and attached particle effects, the model's animation, height layers,
// the team and the life status.

#include <cstdint>
#include <string>
#include <vector>

#include "game/GameClass.h"
#include "ossel/ScriptVector.h"
#include "platform/d3d/D3DX9Math.h"

class CSceneNode;
struct dxBody;

// A fire socket of the model: the effect started on it by StartFireOnBoard.
struct TFireSocket {
    std::string particleFileName;
    float scale = 0.0f;
    std::int32_t effectKey = 0;  // 0: not running
    CSceneNode* node = nullptr;
};

// What an emitter node's name says: the particle file, its scale and the start delay in seconds.
struct TEmitterName {
    std::string particleFileName;
    float scale = 100.0f;
    float delaySeconds = 0.0f;
};

class CLocatedNamedObject;

// How far a point found at a height may lie from the object it belongs to.
inline constexpr float kHeightPointLimit = 500.0f;

// Starts the named particle effect as a child of node, owned by the object's model, after the delay; the
// effect's key, 0 when particles are off or the file does not exist.
std::int32_t AttachParticlesToNode(const std::string& particleFileName, CLocatedNamedObject* object, CSceneNode* node,
                                   float scale, float delaySeconds);

// One trailing-number step of an emitter name: the number after the last underscore, removed from the
// name together with that underscore (0 for no digits); -1 (name unchanged) when a non-digit comes first,
// when the step reaches the start of the name, or when the run is too long for a number.
std::int32_t TakeTrailingNumber(std::string& name);
// An emitter node's name, its "particle_" or "island_particle_" prefix already removed: two trailing
// numbers, the last the delay in frames (1/30 s) when there are two, else the scale.
TEmitterName ParseEmitterName(std::string name);

class CLocatedNamedObject : public CGameClass {
    OSSEL_SCRIPT_CLASS(CLocatedNamedObject)

public:
    explicit CLocatedNamedObject(const std::string& scriptName);
    ~CLocatedNamedObject() override;

    // Program-wide creation number; the next object takes this value.
    static std::int64_t NextSerial();

    // The point of the main camera's ray through the object's screen position at that height, or the
    // position itself when that point lies over 500 units away (or without a main camera).
    virtual CVector* GetAttackedPointAtHeight(float height);
    virtual CVector* GetAttackedPoint();
    virtual void LoadModel(const std::string& modelName);
    virtual void SetPosition3(float x, float y, float z);
    virtual void SetPosition(float x, float y);
    virtual void SetRotation(float angle);
    virtual void SetScale(float x, float y, float z);

    // Model switches.
    void SetModelVisibility(bool visible);
    // Whether the main camera sees the model: its bounding box, else its position.
    bool IsModelVisible();
    // The position in screen pixels, with the projected depth as z.
    void GetScreenPosition(CVector* out);
    bool IsDestroyable() const { return destroyable; }
    void ShowNodeByName(const std::string& nodeName);
    void HideNodeByName(const std::string& nodeName);
    void SetShadows(bool shadows);
    void SetModelColor(float r, float g, float b, float a);

    // Animation, by the name of a loaded animation. A duration of exactly 0 takes the animation's own
    // length, a start of exactly -1 a random fraction; 0 without a model, a child of its root, or the
    // animation. Returns the duration.
    float SetModelAnimationCustom(const std::string& animation, float start, float duration, bool loop, float fifth);
    float SetModelAnimation(const std::string& animation);
    float SetSocketAnimationCustom(const std::string& animation, const std::string& socketName, float start,
                                   float duration, bool loop, float fifth);
    void RemoveModelAnimation();
    // The fraction of the running pass, -1 once a non-looping animation has ended or without one.
    float GetAnimationPosition() const;

    // Particle effects on the model; keys are the particle nodes' ids, 0 when nothing started.
    std::int32_t AttachParticlesNew(const std::string& particleFileName, const std::string& socketName, float scale);
    // Starts the effect where the socket (or the model) is now, scaled, without attaching it.
    std::int32_t CreateParticlesOnSocket(const std::string& particleFileName, const std::string& socketName,
                                         float scale);
    void StopParticlesNew(std::int32_t key);
    void FadeOffParticles(std::int32_t key, float time);
    // Every particle effect of the model leaves it: under the game's level node it stops emitting and
    // dies out in place, without one it goes at once. Nothing without a model.
    void DetachAllParticles();
    // The same for the effects of one key only.
    void DetachAllParticles(std::int32_t key);
    void StartFireOnBoard();
    void StopFireOnBoard();

    // Sockets.
    std::int32_t GetSocketIndex(const std::string& socketName);
    bool CheckSocket(const std::string& socketName) const;
    bool GetSocket(const std::string& socketName, CVector* out) const;
    // The first node of the model with that name (any case), or null.
    CSceneNode* FindModelNode(const std::string& nodeName) const;
    std::int32_t GetSocketCount() const { return static_cast<std::int32_t>(sockets.size()); }
    // The lowest n from 1 for which no node of the model is named format % n.
    std::int32_t FreeSocketNumber(const char* prefix) const;
    // -1 without a model.
    std::int32_t AddEscortSocket(float x, float y);
    bool AddEscortSocketOld(std::int32_t a, std::int32_t b, float x, float y);
    std::int32_t AddFireSocket(float x, float y, float z, float scale, const std::string& particleFileName,
                               bool replace);
    void RemoveAllEscortSockets();
    void RemoveAllFireSockets();

    // Height layers.
    std::uint32_t GetHeightLayer() const { return heightLayer; }
    void SetHeightLayer(std::uint32_t mask) { heightLayer = mask; }
    void AddHeightLayer(std::uint32_t mask) { heightLayer |= mask; }
    std::int32_t CheckHeightLayer(std::uint32_t mask) const { return (mask & heightLayer) != 0 ? 1 : 0; }

    const std::string& GetName() const { return name; }
    void SetName(const std::string& newName) { name = newName; }

    std::int64_t serial;
    CVector heightPoint;
    CVector attackPoint;
    bool moved = false;
    bool modelOrientationSet = false;
    D3DXQUATERNION modelOrientation;
    float lastFiledPoint[2];
    dxBody* odeBody = nullptr;
    float animStart = -1.0f;
    float animDuration = 0.1f;
    bool animLoop = false;
    std::int32_t dontUseFixedRotationForModel = 0;
    bool tickable = true;
    float rotation = 0.0f;
    float headingCos = 1.0f;
    float headingSin = 0.0f;
    CVector& position;
    float centerOffsetX = 0.0f;
    float centerOffsetY = 0.0f;
    CVector& center;
    CSceneNode* model = nullptr;
    std::vector<TFireSocket> fireSockets;
    std::vector<CSceneNode*> sockets;
    float modelRotation = 0.0f;
    std::string modelName;
    float radius = 0.0f;
    float speed = 0.0f;
    float realSpeed = 0.0f;
    float maximumSpeed = 0.0f;
    bool destroyable = false;
    bool attackable = true;
    std::int32_t lifeStatus = 0;
    std::int32_t teamID = 4;
    std::int32_t radarColor = 0;
    // The radar's frame stamp of the last frame that drew the object: drawn once per frame.
    std::int32_t radarStamp = 0;
    std::uint32_t heightLayer = 0;
    std::uint32_t collisionHeightLayer = 0xFFFFFFFFu;
    // Moves whenever the model goes or nodes of it are deleted: whoever keeps a node of the model looks it
    // up again when the count has moved.
    std::uint32_t modelChangeCount = 0;
    // Moves only when the model node itself goes (a reload, or the object's end): a node of the old
    // model is then never the object's again, even where a new node took its address.
    std::uint32_t modelNodeChangeCount = 0;
    void NoteModelChange() { ++modelChangeCount; }

protected:
    // The point at that height on the main camera's ray through the object's screen position, when there
    // is a camera, the ray meets the height and the point lies within 500 of the object; the frame's
    // height-point reach grows to its distance.
    bool CameraPointAtHeight(float height, D3DXVECTOR3& point);
    // Puts the object on the game's moved list (with a reference) unless it is there already.
    void MarkMoved();
    // A hidden empty node named nodeName under the model at the local point.
    CSceneNode* AddHiddenSocketNode(const std::string& nodeName, float x, float y, float z);
    void RemoveSocketsWithPrefix(const char* prefix);
    // Takes back the models that hang on this model (HangModelOn), leaves the model of the object this
    // model hangs on, and deletes the model.
    void DeleteModel();
    // DetachAllParticles of every effect, or of those of the key only.
    void DetachParticles(bool keyed, std::int32_t key);
    // Makes the model a child of `node`, a node of host's model (a weapon on its owner's socket). The host
    // takes it back, detached, before its own model goes; the model stays this object's.
    void HangModelOn(CLocatedNamedObject& host, CSceneNode& node);

private:
    // Takes back the models of objects that hang on the model `tree`, which is about to go.
    void TakeBackGuestModels(const CSceneNode* tree);
    void LeaveModelHost();

    CVector positionStorage_;
    CVector centerStorage_;
    // The object on whose model this model hangs, and the objects whose models hang on this one. Neither
    // holds a reference: each object leaves the other's list before its model goes.
    CLocatedNamedObject* modelHost_ = nullptr;
    std::vector<CLocatedNamedObject*> modelGuests_;
};

#pragma once

// A beam, ray or cable: a model stretched every frame between two ends, each a socket of an actor's model
// or a fixed world position. It fades in, lives its time and fades out, and it breaks off (starts fading
// at once) when an end's actor dies or changes its model node; sockets added to or taken from that model
// do not break it. Beams never take part in hits.

#include <cstdint>
#include <string>

#include "actors/Actor.h"

class CBeamActor : public CActor {
    OSSEL_SCRIPT_CLASS(CBeamActor)

public:
    explicit CBeamActor(const std::string& scriptName);
    ~CBeamActor() override;
    std::int32_t GetTypeCode() override { return TYPE_BEAM; }
    void LoadModel(const std::string& modelName) override;
    // The time step is not read: the beam ages by the frame time.
    void Tick(float dt) override;

    // Socket to socket; the last argument is not read.
    void Init(CLocatedNamedObject* from, const std::string& fromSocket, CLocatedNamedObject* to,
              const std::string& toSocket, float lifeTime, float fadeInTime, float fadeOutTime,
              const std::string& unused);
    // Socket to a fixed point; `to` is only held.
    void InitActorPos(CLocatedNamedObject* from, const std::string& fromSocket, CLocatedNamedObject* to,
                      CVector* toPosition, float lifeTime, float fadeInTime, float fadeOutTime);
    // Fixed point to fixed point; both objects are only held.
    void InitPosPos(CLocatedNamedObject* from, CVector* fromPosition, CLocatedNamedObject* to, CVector* toPosition,
                    float lifeTime, float fadeInTime, float fadeOutTime);
    // Stretches the model between the ends while the beam lives and both ends' actors keep their models.
    void UpdateBeam();

    // One end: an actor's socket, or a fixed point.
    struct TEnd {
        CLocatedNamedObject* actor = nullptr;  // with a reference, or null
        CSceneNode* model = nullptr;           // the actor's model when the end is a socket
        CSceneNode* node = nullptr;            // the socket node; null for a fixed point
        std::string socket;                    // the socket's name; empty for the whole model
        std::uint32_t modelChange = 0;         // the actor's model-change count when node was found
        std::uint32_t modelNodeChange = 0;     // the actor's model-node count when model was taken
        D3DXVECTOR3 position{0, 0, 0};
        bool fixed = false;
    };

    float startTime = 0.0f;
    float lifeTime = 0.0f;
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
    TEnd from;
    TEnd to;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CBeamActor(scriptName); }

private:
    void InitBeam(CLocatedNamedObject* fromActor, bool fromFixed, const CVector* fromPosition,
                  const std::string& fromSocket, CLocatedNamedObject* toActor, const std::string& toSocket,
                  bool toFixed, const CVector* toPosition, float life, float fadeIn, float fadeOut);
    // Gives back both end actors and forgets the ends' nodes.
    void ReleaseEnds();
};

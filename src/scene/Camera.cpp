/*
 * Builds the matrices and frustum planes of a point of view and the scene-file, look-at and
 * orthographic camera kinds that feed them. Update calls the virtual BuildView and then
 * BuildProjection, and from them derives viewRay, viewProj and its transpose. BuildFullFrustum
 * then unprojects the screen corners through the inverse of viewProj, so the planes are only as
 * current as the last Update. Shared state is the pair of global view tangents that every
 * field-of-view setter reads, the atomic id counter and each camera's atomic pool reference count.
 * SyncFromCamera chains Mirror, Update and BuildFullFrustum to derive a reflection camera.
 */
#include "scene/Camera.h"

#include <cmath>
#include <cstring>

#include "core/ByteStream.h"
#include "core/LogFile.h"
#include "core/RenderThread.h"
#include "scene/BoundingBox.h"
#include "scene/Controller.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/EngMath.h"
#include "scene/Engine3D.h"
#include "scene/RenderServices.h"
#include "scene/SceneNode.h"

// With focal distance 1 these defaults give fovY = 2·atan(0.414) = pi/4, a 45-degree vertical
// field, and a horizontal tangent 4/3 as wide.
float gViewTangentVertical = 0.41421356f;                  // tan(pi/8)
float gViewTangentHorizontal = 0.41421356f * 4.0f / 3.0f;  // for a 4:3 screen
bool gPivotSortTransparent = false;
std::int32_t gTransparentWarningThreshold = 250;

namespace {
// fetch_add gives every camera a distinct id even when cameras are made on several threads at
// once.
std::atomic<std::int32_t> gNextCameraId{0};
}  // namespace

bool CShadowEvaluator::Accepts(const CSceneNode* node) const { return node->castsShadows != 0; }
bool CReflectionEvaluator::Accepts(const CSceneNode* node) const { return node->inReflections != 0; }

// Example: halfAngle pi/4 at 800×600 gives a horizontal tangent of 1 and a vertical tangent of
// 600·1/800 = 0.75.
void SetViewTangentsFromVertical(float halfAngle, std::int32_t width, std::int32_t height) {
    gViewTangentHorizontal = std::tan(halfAngle);
    gViewTangentVertical = static_cast<float>(height) * std::tan(halfAngle) / static_cast<float>(width);
}

// Example: tan(halfAngle) = 0.75 at 800×600 gives a vertical tangent of 0.75 and a horizontal
// tangent of 800·0.75/600 = 1.
void SetViewTangentsFromHorizontal(std::int32_t width, std::int32_t height, float halfAngle) {
    gViewTangentVertical = std::tan(halfAngle);
    gViewTangentHorizontal = static_cast<float>(width) * std::tan(halfAngle) / static_cast<float>(height);
}

CCamera::CCamera() : id(gNextCameraId.fetch_add(1)) {
    (CHECK_NOT_RENDER_THREAD() << "camera made on the render thread").Verify();
    for (D3DXMATRIX* m : {&viewProj, &viewProjT, &view, &projection, &invView, &invViewT, &viewRay})
        D3DXMatrixIdentity(m);
    for (int i = 0; i < 6; ++i) {
        frustumNormals[i] = D3DXVECTOR3(0, 0, 0);
        frustumDistances[i] = 0.0f;
    }
    // The queues are made by the first node queued: most cameras (those of scene files, copies of the
    // view) never queue one, and a scene file may hold thousands of them.
    SetFocalDistance(1.0f);
}

CCamera::~CCamera() = default;

// Queues, arena, pool references, id, data chunks and forced visibility stay with the target; only
// the view, projection, frustum and field-of-view state is copied.
CCamera* CCamera::Clone(CCamera* target) const {
    if (!target) target = CreateInstance();
    target->viewProj = viewProj;
    target->viewProjT = viewProjT;
    target->view = view;
    target->projection = projection;
    target->invView = invView;
    target->invViewT = invViewT;
    target->viewRay = viewRay;
    target->fovY = fovY;
    target->fovX = fovX;
    target->farPlane = farPlane;
    target->nearPlane = nearPlane;
    target->name = name;
    target->parallelHalfWidth = parallelHalfWidth;
    target->parallelHalfHeight = parallelHalfHeight;
    target->focalDistanceY = focalDistanceY;
    target->focalDistanceX = focalDistanceX;
    target->focalDistance = focalDistance;
    for (int i = 0; i < 6; ++i) {
        target->frustumNormals[i] = frustumNormals[i];
        target->frustumDistances[i] = frustumDistances[i];
    }
    // The target gets a fresh evaluator of the same kind; when this camera has none, the target
    // keeps whatever it had.
    if (evaluator) target->evaluator.reset(evaluator->CreateInstance());
    return target;
}

void CCamera::Update() {
    BuildView();
    BuildProjection();
    // A screen point (sx, sy, 0, 1), y up, times S × invView is the world direction through it.
    D3DXMATRIX s;
    D3DXMatrixIdentity(&s);
    s._11 = std::tan(fovX * 0.5f);
    s._22 = std::tan(fovY * 0.5f);
    s._33 = 0.0f;
    s._43 = 1.0f;
    s._44 = 0.0f;
    D3DXMATRIX sv;
    D3DXMatrixMultiply(&sv, &s, &invView);
    D3DXMatrixTranspose(&viewRay, &sv);
    D3DXMatrixMultiply(&viewProj, &view, &projection);
    D3DXMatrixTranspose(&viewProjT, &viewProj);
}

// The frustum comes last because BuildRectFrustum inverts the viewProj that Update has just
// rebuilt.
void CCamera::UpdateAll() {
    Update();
    BuildFullFrustum();
}

// The view depth z = n maps to 0 and z = f maps to 1 after the divide by w = z. Example n = 10, f
// = 5000: _33 ≈ 1.002, _43 ≈ -10.02, so at z = 10 the result is (10.02 - 10.02)/10 = 0, and at z =
// 5000 it is 5000/5000 = 1.
void CCamera::BuildProjection() {
    std::memset(&projection, 0, sizeof projection);
    const float n = nearPlane, f = farPlane;
    projection._11 = 1.0f / std::tan(fovX * 0.5f);
    projection._22 = 1.0f / std::tan(fovY * 0.5f);
    projection._33 = f / (f - n);
    projection._43 = -n * f / (f - n);
    projection._34 = 1.0f;
}

// A plain camera's view space is the world itself.
void CCamera::BuildView() {
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&invView);
    D3DXMatrixIdentity(&invViewT);
}

// A larger focal distance narrows the view. Example: tangent 0.414 at d = 2 gives 2·atan(0.207) ≈
// 0.408 rad, about 23 degrees; d = 0 gives pi.
void CCamera::SetFocalDistance(float d) {
    fovY = 2.0f * std::atan2(gViewTangentVertical, d);
    fovX = 2.0f * std::atan2(gViewTangentHorizontal, d);
    focalDistance = focalDistanceX = focalDistanceY = d;
}

void CCamera::SetFocalDistanceY(float d) {
    fovY = 2.0f * std::atan2(gViewTangentVertical, d);
    focalDistanceY = d;
}

void CCamera::SetFocalDistanceX(float d) {
    fovX = 2.0f * std::atan2(gViewTangentHorizontal, d);
    focalDistanceX = d;
}

// Six corners of the rectangle's volume are unprojected at depth 0 and depth 1. Each plane's
// normal is the cross product of two edges through a point on it, and that point fixes the
// distance. A singular viewProj falls back to identity, so the planes then come straight from
// clip-space coordinates.
void CCamera::BuildRectFrustum(float x0, float y0, float x1, float y1) {
    D3DXMATRIX inv;
    if (!D3DXMatrixInverse(&inv, nullptr, &viewProj)) D3DXMatrixIdentity(&inv);
    auto unproject = [&inv](float x, float y, float z) { return TransformCoord(D3DXVECTOR3(x, y, z), inv); };
    // a, b and e lie at depth 0 and c, d and f at depth 1. Three points per plane make the other
    // two corners unnecessary.
    const D3DXVECTOR3 a = unproject(x1, y1, 0), b = unproject(x1, y0, 0), c = unproject(x1, y1, 1);
    const D3DXVECTOR3 d = unproject(x0, y1, 1), e = unproject(x0, y0, 0), f = unproject(x0, y0, 1);
    const struct {
        D3DXVECTOR3 normal;
        const D3DXVECTOR3* point;
    } planes[6] = {
        {Cross(a - c, a - b), &a}, {Cross(d - f, e - f), &f}, {Cross(e - b, a - b), &a},
        {Cross(d - f, d - c), &f}, {Cross(e - b, e - f), &f}, {Cross(a - c, d - c), &a},
    };
    for (int i = 0; i < 6; ++i) {
        D3DXVECTOR3 n = planes[i].normal;
        const float len = Length(n);
        // A degenerate plane keeps a zero normal and so gets distance 0.
        if (len > 0.0f) n /= len;
        frustumNormals[i] = n;
        frustumDistances[i] = -Dot(n, *planes[i].point);
    }
}

// This is for callers that set view and projection themselves; viewRay and invView are not
// refreshed here.
void CCamera::UpdateMatrices() {
    D3DXMatrixMultiply(&viewProj, &view, &projection);
    D3DXMatrixTranspose(&viewProjT, &viewProj);
    BuildFullFrustum();
}

D3DXVECTOR3 CCamera::GetPickRay(float sx, float sy) const {
    // sy is negated because screen y runs down while view y runs up.
    const D3DXVECTOR3 v(std::tan(fovX * 0.5f) * sx, -std::tan(fovY * 0.5f) * sy, 1.0f);
    // Row j of view's 3×3 part is (right_j, up_j, forward_j).
    return {v.x * view._11 + v.y * view._12 + v.z * view._13, v.x * view._21 + v.y * view._22 + v.z * view._23,
            v.x * view._31 + v.y * view._32 + v.z * view._33};
}

// TransformCoord divides by w, so a point inside the frustum comes out with x and y in -1..1 and z
// in 0..1.
D3DXVECTOR3 CCamera::ProjectPoint(const D3DXVECTOR3& p) const { return TransformCoord(p, viewProj); }

void CCamera::ReleasePoolRef() {
    // The main thread releases the cameras of undrawn frames while the render thread releases those of
    // drawn ones: the test and the decrement must be one step, or two releases of the last reference
    // could both pass the test.
    std::int32_t refs = poolRefs.load();
    // On failure compare_exchange_weak reloads refs, so the loop retries with the current count
    // and stops once it reads 0.
    while (refs > 0 && !poolRefs.compare_exchange_weak(refs, refs - 1)) {}
    // A release with no reference left is reported and the count is pinned at 0 rather than going
    // negative.
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, refs > 0, "poolRefs>0", ".\\core\\Camera", 50)).Ok()) poolRefs.store(0);
}

bool CCamera::IsBoxVisible(CBoundingBox* box, CCamera* camera) {
    // A forced value overrides everything, even a null box; a negative value hides every box.
    if (camera->forcedBBoxVisibility != 0) return camera->forcedBBoxVisibility > 0;
    if (!box) return true;
    return box->TestFrustum(camera) != 0;
}

void CCamera::DrawFrustumLines() {
    IDirect3DDevice9* device = ei.pd3dDevice;
    if (!device) return;
    D3DXMATRIX inv;
    if (!D3DXMatrixInverse(&inv, nullptr, &viewProj)) return;
    TVertexPosCol v[8];
    // Bit 2 of i selects x, bit 1 selects y and bit 0 selects depth (0 or 1) of the clip-space
    // volume, unprojected to world corners.
    for (int i = 0; i < 8; ++i) {
        const D3DXVECTOR3 p =
            TransformCoord(D3DXVECTOR3((i & 4) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 1) ? 1.0f : 0.0f), inv);
        v[i] = {p.x, p.y, p.z, 0x0FFFFF00u};
    }
    // Each pair differs in exactly one bit, which gives the 12 edges of the box.
    static constexpr std::uint16_t kEdges[24] = {0, 1, 0, 2, 0, 4, 1, 3, 1, 5, 2, 3,
                                                 2, 6, 3, 7, 4, 5, 4, 6, 5, 7, 6, 7};
    if (ei.eng) ei.eng->SetWorldDrawState();
    // Depth writes are switched off so the lines hide nothing drawn after them; they are then set
    // back to TRUE.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, 8, 12, kEdges, D3DFMT_INDEX16, v, sizeof(TVertexPosCol));
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

void CCamera::DrawAxes(float length) {
    if (ei.mats) ei.mats->UnbindAll();
    // Update refreshes view and invView so the axes and position match the current pose.
    Update();
    const D3DXVECTOR3 r = GetRight(), u = GetUp(), f = GetForward(), p = GetPosition();
    D3DXMATRIX m = MatrixFromRows(r, u, f);
    m._41 = p.x;
    m._42 = p.y;
    m._43 = p.z;
    DrawWorldAxes(m, length);
}

// --- Descent camera -----------------------------------------------------------------------------------

CCameraDescent::CCameraDescent() = default;
CCameraDescent::~CCameraDescent() = default;

CCamera* CCameraDescent::Clone(CCamera* target) const {
    CCamera* result = CCamera::Clone(target);
    // The target may be of another kind; the pose is copied only when the result is a descent
    // camera, and the controller is not copied.
    if (auto* d = dynamic_cast<CCameraDescent*>(result)) {
        d->position = position;
        d->right = right;
        d->forward = forward;
        d->up = up;
        for (int i = 0; i < 3; ++i) d->offsetAngles[i] = offsetAngles[i];
    }
    return result;
}

std::int32_t CCameraDescent::LoadFromChunk(CByteReader& record) {
    const std::size_t start = record.Tell();
    // The record holds 8 skipped bytes, then the name, then the data chunks, then the focal
    // distance.
    record.Skip(8);
    const std::string_view text = record.CString();
    if (!record.Ok()) return -1;
    name.assign(text.data(), text.size());
    if (ReadDataChunks(record, dataChunks) < 0) return -1;
    float fx = record.F32();
    float fy = fx;
    // A -1 flags separate distances: -1, 1.5, 2.0 give fx = 1.5 and fy = 2.0; any other value
    // serves both axes.
    if (fx == -1.0f) {
        fx = record.F32();
        fy = record.F32();
    }
    record.F32();  // near and four more bytes: the engine keeps its own clip planes for exported cameras
    record.Skip(4);
    if (!record.Ok()) return -1;
    fovX = 2.0f * std::atan2(gViewTangentHorizontal, fx);
    focalDistanceX = fx;
    fovY = 2.0f * std::atan2(gViewTangentVertical, fy);
    focalDistanceY = fy;
    nearPlane = 10.0f;
    farPlane = 30000.0f;
    // The controller read from the record replaces this camera's previous one.
    if (CreateController(controller.ReleaseAndGetAddressOf(), record) < 0) return -1;
    // The pose at t = 0 is set before Update, so the matrices start from the animation's start.
    SetAnimationTime(0.0f);
    Update();
    return static_cast<std::int32_t>(record.Tell() - start);
}

void CCameraDescent::SetAnimationTime(float t) {
    if (!controller) return;
    // The inverted test also maps NaN to 0; t = 1.7 clamps to 1. Only the pose changes; the
    // matrices wait for the next Update.
    if (!(t >= 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    D3DXQUATERNION q;
    D3DXVECTOR3 p;
    controller->GetRotPos(t, q, p);
    position = p;
    SetRotation(q);
}

void CCameraDescent::UpdateAll() {
    // The rotated axes replace the stored ones, so each call with non-zero offsets turns the basis
    // further.
    if (offsetAngles[0] != 0.0f || offsetAngles[1] != 0.0f || offsetAngles[2] != 0.0f) {
        // In local terms x is right, y is forward and z is up. The vector is rotated about x
        // first, then about y, then about z, and mapped back onto the previous axes and
        // renormalised.
        const float ay = offsetAngles[0], az = offsetAngles[1], ax = offsetAngles[2];
        auto rotate = [&](D3DXVECTOR3 v) {
            float y = v.y * std::cos(ax) + v.z * std::sin(ax);
            float z = v.z * std::cos(ax) - v.y * std::sin(ax);
            v.y = y;
            v.z = z;
            float x = v.x * std::cos(ay) - v.z * std::sin(ay);
            z = v.z * std::cos(ay) + v.x * std::sin(ay);
            v.x = x;
            v.z = z;
            x = v.x * std::cos(az) + v.y * std::sin(az);
            y = v.y * std::cos(az) - v.x * std::sin(az);
            v.x = x;
            v.y = y;
            return v;
        };
        const D3DXVECTOR3 r0 = right, f0 = forward, u0 = up;
        auto toBasis = [&](const D3DXVECTOR3& v) {
            D3DXVECTOR3 w = v.x * r0 + v.y * f0 + v.z * u0;
            const float len = Length(w);
            return len > 0.0f ? w / len : w;
        };
        right = toBasis(rotate(D3DXVECTOR3(1, 0, 0)));
        forward = toBasis(rotate(D3DXVECTOR3(0, 1, 0)));
        up = toBasis(rotate(D3DXVECTOR3(0, 0, 1)));
    }
    CCamera::UpdateAll();
}

// z flips on position, right and forward, but up flips in x and y. Up is thus the negated mirror
// image, which keeps the basis's handedness after the reflection.
void CCameraDescent::Mirror() {
    position.z = -position.z;
    right.z = -right.z;
    forward.z = -forward.z;
    up.x = -up.x;
    up.y = -up.y;
}

void CCameraDescent::BuildView() {
    D3DXMatrixIdentity(&view);
    view._11 = right.x;
    view._21 = right.y;
    view._31 = right.z;
    view._12 = up.x;
    view._22 = up.y;
    view._32 = up.z;
    view._13 = forward.x;
    view._23 = forward.y;
    view._33 = forward.z;
    // These terms move the camera position to the view origin.
    view._41 = -Dot(right, position);
    view._42 = -Dot(up, position);
    view._43 = -Dot(forward, position);
    // A general inverse is used, so axes that are not orthonormal still invert; a singular view
    // falls back to identity.
    if (!D3DXMatrixInverse(&invView, nullptr, &view)) D3DXMatrixIdentity(&invView);
    D3DXMatrixTranspose(&invViewT, &invView);
}

void CCameraDescent::SetRotation(const D3DXQUATERNION& q) {
    D3DXMATRIX r;
    D3DXMatrixRotationQuaternion(&r, &q);
    right = D3DXVECTOR3(r._11, r._12, r._13);
    up = D3DXVECTOR3(r._21, r._22, r._23);
    // Example: the identity quaternion gives right (1,0,0), up (0,1,0) and forward (0,0,-1).
    // GetRotation undoes this by building rows right, up and -forward.
    forward = D3DXVECTOR3(-r._31, -r._32, -r._33);
}

void CCameraDescent::GetRotation(D3DXQUATERNION& out) const {
    const D3DXMATRIX r = MatrixFromRows(right, up, -forward);
    D3DXQuaternionRotationMatrix(&out, &r);
}

// Amounts are scaled by the current axes; MoveLocal(5, 0, 0) moves 5 units along forward.
void CCameraDescent::MoveLocal(float a, float b, float c) { position += forward * a + up * b + right * c; }

void CCameraDescent::CopyPoseFrom(const CCameraDescent& other) {
    fovY = other.fovY;
    fovX = other.fovX;
    nearPlane = other.nearPlane;
    farPlane = other.farPlane;
    focalDistance = other.focalDistance;
    focalDistanceX = other.focalDistanceX;
    focalDistanceY = other.focalDistanceY;
    // invView, the transposes and the frustum are not copied; they stay stale until the next
    // Update and frustum build.
    viewProj = other.viewProj;
    view = other.view;
    projection = other.projection;
    position = other.position;
    right = other.right;
    forward = other.forward;
    up = other.up;
    for (int i = 0; i < 3; ++i) offsetAngles[i] = other.offsetAngles[i];
}

void CCameraDescent::ResetPose() {
    position = D3DXVECTOR3(0, 0, 0);
    // Forward along +Y and up along +Z match the Z-up world.
    right = D3DXVECTOR3(1, 0, 0);
    forward = D3DXVECTOR3(0, 1, 0);
    up = D3DXVECTOR3(0, 0, 1);
    for (float& a : offsetAngles) a = 0.0f;
    // The controller is shared: dropping it gives back this camera's reference only.
    controller.Reset();
}

// --- Look-at cameras ------------------------------------------------------------------------------------

CCamera* CCameraTarget::Clone(CCamera* targetCamera) const {
    CCamera* result = CCamera::Clone(targetCamera);
    // Only a look-at result receives eye, target, roll and up vector.
    if (auto* t = dynamic_cast<CCameraTarget*>(result)) {
        t->eye = eye;
        t->target = target;
        t->roll = roll;
        t->upVector = upVector;
    }
    return result;
}

void CCameraTarget::BuildView() {
    D3DXMatrixLookAtRH(&view, &eye, &target, &upVector);
    // LookAtRH leaves -forward in the third column; negating it gives the left-handed view space.
    view._13 = -view._13;
    view._23 = -view._23;
    view._33 = -view._33;
    D3DXMATRIX r;
    D3DXMatrixIdentity(&r);
    const float c = std::cos(roll), s = std::sin(roll);
    r._11 = c;
    r._12 = s;
    r._21 = -s;
    r._22 = c;
    D3DXMATRIX rolled;
    // r turns the right and up columns about the view axis by roll.
    D3DXMatrixMultiply(&rolled, &view, &r);
    view = rolled;
    // Translation is recomputed from eye because negating and rolling the columns no longer
    // matches LookAtRH's row.
    view._41 = -(eye.x * view._11 + eye.y * view._21 + eye.z * view._31);
    view._42 = -(eye.x * view._12 + eye.y * view._22 + eye.z * view._32);
    view._43 = -(eye.x * view._13 + eye.y * view._23 + eye.z * view._33);
    if (!D3DXMatrixInverse(&invView, nullptr, &view)) D3DXMatrixIdentity(&invView);
    D3DXMatrixTranspose(&invViewT, &invView);
}

void CCameraParalell::BuildProjection() {
    D3DXMatrixIdentity(&projection);
    const float n = nearPlane, f = farPlane;
    // Half-widths map to ±1 and view depth n..f maps to 0..1. Example n = 10, f = 5000: z = 10
    // gives 10/4990 - 10/4990 = 0.
    projection._11 = 1.0f / parallelHalfWidth;
    projection._22 = 1.0f / parallelHalfHeight;
    projection._33 = 1.0f / (f - n);
    projection._43 = -n / (f - n);
}

void SyncFromCamera(const CCamera* source, CCameraDescent* reflection) {
    if (!source || !reflection) return;
    // The axes are read from the source's view columns and the position from its invView.
    reflection->right = D3DXVECTOR3(source->view._11, source->view._21, source->view._31);
    reflection->up = D3DXVECTOR3(source->view._12, source->view._22, source->view._32);
    reflection->forward = D3DXVECTOR3(source->view._13, source->view._23, source->view._33);
    reflection->position = source->GetPosition();
    reflection->fovY = source->fovY;
    reflection->fovX = source->fovX;
    reflection->farPlane = source->farPlane;
    reflection->nearPlane = source->nearPlane;
    reflection->focalDistanceY = source->focalDistanceY;
    reflection->focalDistanceX = source->focalDistanceX;
    // Mirroring comes before Update so the matrices are built from the reflected pose. Update,
    // unlike UpdateAll, skips the reflection's offset angles.
    reflection->Mirror();
    reflection->Update();
    reflection->BuildFullFrustum();
}

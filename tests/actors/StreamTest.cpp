// Vortices and streams: which actors they push, where, along which direction and how hard, and the flow
// field a stream builds from the mission's stream points.

#include <ode/ode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "actors/Stream.h"
#include "game/Game.h"
#include "game/GameWorldFixture.h"
#include "ossel/ScriptMath.h"

namespace {

class Water : public gametest::GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        game->SetLevelSize(10000, 10000);
    }

    // A plain actor with a body, awake, filed in the grid at (x, y).
    CActor* Ship(float x, float y) {
        auto* ship = new CActor("");
        ship->physicsSleeping = 0;
        ship->odeBody = dBodyCreate(game->odeWorld);
        ship->length = 0;  // no bow push unless a case asks for it
        game->AddActor(ship);
        ship->SetPosition(x, y);
        game->RefileMovedObjects();
        return ship;
    }
    template <class Kind>
    Kind* Volume(float x, float y, float radius) {
        auto* volume = new Kind("");
        game->AddActor(volume);
        volume->position.x = x;
        volume->position.y = y;
        volume->radius = radius;
        return volume;
    }
};

TEST_F(Water, AVortexPullsLivingShipsRoundAndInStrongerTowardItsCentre) {
    struct Case {
        const char* what;
        float x, y;
        void (*setUp)(CActor&);
        bool pulled;
        float strength;  // with power 5 and radius 500
    };
    const Case cases[] = {
        {"half way", 250, 0, [](CActor&) {}, true, 3.75f},
        {"near the rim", 499, 0, [](CActor&) {}, true, 1.26f},
        {"near the centre", 1, 0, [](CActor&) {}, true, 6.24f},
        {"on the rim", 500, 0, [](CActor&) {}, false, 0},
        {"dying", 250, 0, [](CActor& a) { a.lifeStatus = 1; }, false, 0},
        {"above the water's physics", 250, 0, [](CActor& a) { a.physicsPriority = 1; }, false, 0},
    };
    for (const Case& c : cases) {
        game->TearDownMission();
        game->SetLevelSize(10000, 10000);
        CActor* ship = Ship(1000 + c.x, 1000 + c.y);
        c.setUp(*ship);
        CVortex* vortex = Volume<CVortex>(1000, 1000, 500);
        vortex->Tick(1.0f / 60);
        ASSERT_EQ(ship->pendingForces.size(), c.pulled ? 1u : 0u) << c.what;
        if (!c.pulled) continue;
        const TPendingForce& f = ship->pendingForces[0];
        EXPECT_FLOAT_EQ(f.px, ship->position.x) << c.what;
        // Toward the centre (-x), turned an eighth of a turn clockwise.
        EXPECT_NEAR(f.fx, -0.70710677f * c.strength, 1e-2) << c.what;
        EXPECT_NEAR(f.fy, 0.70710677f * c.strength, 1e-2) << c.what;
    }
}

// Three or four stream points whose heading and strength are linear in the position, so that what the
// field interpolates does not depend on how the points were ordered into triangles.
float HeadingAt(float x, float y) { return x / 1000 + y / 2000; }
float StrengthAt(float x, float) { return 1 + x / 1000; }

class Streams : public Water {
protected:
    void Point(float x, float y) { game->CreateStreamPoint(x, y, 0, HeadingAt(x, y), StrengthAt(x, y)); }
    // The pushes of one tick: the flow pushes at the ship's position.
    static int FlowPushes(const CActor& ship) {
        return static_cast<int>(std::count_if(ship.pendingForces.begin(), ship.pendingForces.end(),
                                              [&](const TPendingForce& f) { return f.px == ship.position.x; }));
    }
};

TEST_F(Streams, AShipInATriangleIsPushedAlongTheInterpolatedFlow) {
    Point(0, 0);
    Point(1000, 0);
    Point(0, 1000);
    CActor* ship = Ship(250, 250);
    ship->weight = 50;
    CStream* stream = Volume<CStream>(0, 0, 1200);
    stream->power = 10;
    stream->Tick(1.0f / 60);
    EXPECT_TRUE(stream->flowBuilt);
    ASSERT_EQ(stream->flowTriangles.size(), 1u);
    ASSERT_EQ(ship->pendingForces.size(), 1u);
    const TPendingForce& f = ship->pendingForces[0];
    const float strength = 10 * StrengthAt(250, 250) * 50 * 0.012f;
    EXPECT_NEAR(f.fx, std::cos(HeadingAt(250, 250)) * strength, 1e-3);
    EXPECT_NEAR(f.fy, std::sin(HeadingAt(250, 250)) * strength, 1e-3);

    // A ship with a bow gets its bow pushed aside too.
    ship->pendingForces.clear();
    ship->length = 40;
    ship->centerOffsetY = 10;
    ship->SetRotation(0);
    stream->Tick(1.0f / 60);
    ASSERT_EQ(ship->pendingForces.size(), 2u);
    const TPendingForce& bow = ship->pendingForces[1];
    EXPECT_FLOAT_EQ(bow.px, 250 + 50);
    EXPECT_FLOAT_EQ(bow.py, 250);
    EXPECT_FLOAT_EQ(bow.fx, 0);
    EXPECT_NEAR(bow.fy, -2 * 0.6f * 10 * 50 / 40.0f * 50 * 0.012f, 1e-3);
}

TEST_F(Streams, OnlyMovingPlainShipsOffTheAircraftLayerAreDrivenAndOnlyWhileActive) {
    Point(0, 0);
    Point(1000, 0);
    Point(0, 1000);
    struct Case {
        const char* what;
        void (*setUp)(CActor&, CStream&);
        bool pushed;
    };
    const Case cases[] = {
        {"plain ship", [](CActor&, CStream&) {}, true},
        {"aircraft layer", [](CActor& a, CStream&) { a.heightLayer = 8; }, false},
        {"another layer with the aircraft bit", [](CActor& a, CStream&) { a.heightLayer = 9; }, true},
        {"static", [](CActor& a, CStream&) { a.staticActor = 1; }, false},
        {"above the water's physics", [](CActor& a, CStream&) { a.physicsPriority = 1; }, false},
        {"stream stopped", [](CActor&, CStream& s) { s.active = false; }, false},
        {"stream disabled: it ignores the flag", [](CActor&, CStream& s) { s.Disable(); }, true},
    };
    for (const Case& c : cases) {
        CActor* ship = Ship(250, 250);
        CStream* stream = Volume<CStream>(0, 0, 1200);
        c.setUp(*ship, *stream);
        stream->Tick(1.0f / 60);
        EXPECT_EQ(FlowPushes(*ship), c.pushed ? 1 : 0) << c.what;
        ship->SetPosition(5000, 5000);  // out of the next case's way
        game->RefileMovedObjects();
    }
}

TEST_F(Streams, BothTrianglesOfASharedEdgePushAndADisablerRemovesItsTriangle) {
    // The flips choose the diagonal from (0, 0) to (900, 900): the other one has opposite angles of more
    // than half a turn.
    Point(0, 0);
    Point(1000, 0);
    Point(0, 1000);
    Point(900, 900);
    CActor* onEdge = Ship(450, 450);
    CActor* below = Ship(600, 200);
    CActor* above = Ship(200, 600);
    CStream* stream = Volume<CStream>(0, 0, 1200);
    stream->Tick(1.0f / 60);
    ASSERT_EQ(stream->flowTriangles.size(), 2u);
    for (const TFlowTriangle& t : stream->flowTriangles) {
        const auto has = [&](float x, float y) {
            return std::any_of(std::begin(t.v), std::end(t.v),
                               [&](const TStreamVertex& v) { return v.x == x && v.y == y; });
        };
        EXPECT_TRUE(has(0, 0) && has(900, 900));
    }
    EXPECT_EQ(FlowPushes(*onEdge), 2);
    EXPECT_EQ(FlowPushes(*below), 1);
    EXPECT_EQ(FlowPushes(*above), 1);

    // A disabler under the lower triangle: a new stream builds without it.
    game->CreateStreamDisabler(700, 100, 0);
    for (CActor* ship : {onEdge, below, above}) ship->pendingForces.clear();
    CStream* disabled = Volume<CStream>(0, 0, 1200);
    disabled->Tick(1.0f / 60);
    EXPECT_EQ(disabled->flowTriangles.size(), 1u);
    EXPECT_EQ(FlowPushes(*below), 0);
    EXPECT_EQ(FlowPushes(*above), 1);
    EXPECT_EQ(FlowPushes(*onEdge), 1);
}

TEST_F(Streams, HeadingsInterpolateOnTheirRawValues) {
    game->CreateStreamPoint(0, 0, 0, -3.1f, 1);
    game->CreateStreamPoint(1000, 0, 0, 3.1f, 1);
    game->CreateStreamPoint(0, 1000, 0, -3.1f, 1);
    CActor* ship = Ship(500, 100);
    CStream* stream = Volume<CStream>(0, 0, 1200);
    stream->Tick(1.0f / 60);
    ASSERT_EQ(ship->pendingForces.size(), 1u);
    EXPECT_GT(ship->pendingForces[0].fx, 0);  // heading 0, not pi
    EXPECT_NEAR(ship->pendingForces[0].fy, 0, 1e-2);
}

TEST_F(Streams, PointsAreCollectedInStepsShorterThanTheRadius) {
    Point(0, 0);
    Point(900, 0);      // reached from the first
    Point(1800, 0);     // reached from the second
    Point(5000, 5000);  // out of every reach
    CStream* stream = Volume<CStream>(0, 0, 1000);
    ASSERT_TRUE(stream->BuildFlowField());
    EXPECT_EQ(stream->streamPoints.size(), 3u);
    // Cells of 220 from the grid's origin.
    const auto cell = [](float v, float offset) { return static_cast<std::int32_t>((v + offset) / 220); };
    const float ox = game->grid.OffsetX(), oy = game->grid.OffsetY();
    EXPECT_EQ(stream->cellMinX, cell(0, ox));
    EXPECT_EQ(stream->cellMaxX, cell(1800, ox));
    EXPECT_EQ(stream->cellMinY, cell(0, oy));
    EXPECT_EQ(stream->cellMaxY, cell(0, oy));
    EXPECT_TRUE(stream->flowTriangles.empty());  // collinear
}

// The flood fill as it was first written, a rescan from the front after every point taken: the reference
// for the fill that the field now uses.
std::vector<TStreamVertex> CollectByRescanning(std::vector<TStreamVertex> work, float x, float y, float radius) {
    const auto distance = [](float ax, float ay, float bx, float by) {
        const float dx = ax - bx;
        const float dy = ay - by;
        return std::sqrt(dx * dx + dy * dy);
    };
    std::vector<TStreamVertex> taken;
    for (bool found = true; found && !work.empty();) {
        found = false;
        for (std::size_t i = 0; i < work.size() && !found; ++i) {
            const TStreamVertex& p = work[i];
            bool near = distance(p.x, p.y, x, y) < radius;
            for (std::size_t k = 0; k < taken.size() && !near; ++k)
                near = distance(p.x, p.y, taken[k].x, taken[k].y) < radius;
            if (!near) continue;
            taken.push_back(p);
            taken.back().id = static_cast<std::int32_t>(taken.size() - 1);
            work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
        }
    }
    return taken;
}

// Seeded point sets, each against the rescanning fill: scattered points, points on a lattice exactly a
// radius apart (a step of exactly the radius is not taken) and on a finer one, chains listed far to near
// and near to far, duplicates, points beyond the float range of a squared distance and points that are
// not numbers, over radii from tiny to infinite. The same points in the same order, with the same ids.
TEST(StreamFill, TheFillTakesThePointsARescanFromTheFrontWould) {
    std::mt19937 random(75);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    int sets = 0;
    for (const float radius : {100.0f, 1.0f, 1e-30f, 5e19f, inf, 0.0f, -5.0f, nan}) {
        for (int shape = 0; shape < 7; ++shape) {
            for (int round = 0; round < 6; ++round) {
                std::vector<TStreamVertex> points;
                const int n = 1 + static_cast<int>(random() % 300);
                const float r = std::isfinite(radius) && radius > 0 ? radius : 100.0f;
                for (int i = 0; i < n; ++i) {
                    TStreamVertex p{0, 0, uniform(-3, 3), uniform(0, 200), 0};
                    switch (shape) {
                        case 0:  // scattered over a few radii
                            p.x = uniform(-8, 8) * r;
                            p.y = uniform(-8, 8) * r;
                            break;
                        case 1:  // a lattice exactly a radius apart
                            p.x = static_cast<float>(static_cast<int>(random() % 15) - 7) * r;
                            p.y = static_cast<float>(static_cast<int>(random() % 15) - 7) * r;
                            break;
                        case 2:  // a finer lattice: many equal distances, many duplicates
                            p.x = static_cast<float>(static_cast<int>(random() % 9) - 4) * r * 0.5f;
                            p.y = static_cast<float>(static_cast<int>(random() % 9) - 4) * r * 0.5f;
                            break;
                        case 3:  // a chain listed far to near
                            p.x = static_cast<float>(n - i) * r * 0.9f;
                            p.y = uniform(-0.1f, 0.1f) * r;
                            break;
                        case 4:  // a chain listed near to far, with strays
                            p.x = static_cast<float>(i) * r * 0.9f;
                            p.y = random() % 5 == 0 ? uniform(-3, 3) * r : 0.0f;
                            break;
                        case 5:  // huge and non-finite coordinates among ordinary ones
                            p.x = uniform(-3, 3) * r;
                            p.y = uniform(-3, 3) * r;
                            if (random() % 6 == 0) p.x = random() % 2 ? 3e38f : -1.5e19f;
                            if (random() % 9 == 0) p.y = random() % 2 ? inf : nan;
                            break;
                        default:  // clusters
                            p.x = static_cast<float>(random() % 4) * 1.5f * r + uniform(-0.2f, 0.2f) * r;
                            p.y = uniform(-0.2f, 0.2f) * r;
                            break;
                    }
                    points.push_back(p);
                }
                const float x = shape == 3 ? 0.0f : uniform(-2, 2) * r;
                const float y = shape == 3 ? 0.0f : uniform(-2, 2) * r;
                const std::vector<TStreamVertex> expected = CollectByRescanning(points, x, y, radius);
                const std::vector<TStreamVertex> got = CollectStreamPoints(points, x, y, radius);
                ASSERT_EQ(got.size(), expected.size()) << radius << " shape " << shape << " round " << round;
                for (std::size_t i = 0; i < got.size(); ++i) {
                    SCOPED_TRACE(testing::Message() << radius << " shape " << shape << " point " << i);
                    ASSERT_EQ(std::memcmp(&got[i], &expected[i], sizeof(TStreamVertex)), 0);
                }
                sets += expected.empty() ? 0 : 1;
            }
        }
    }
    EXPECT_GT(sets, 100) << "most sets reach some points";
}

// The triangulation as it was first written: each step of the peeling scans every point left, and each
// pass of the flips looks at every pair of triangles, erasing a flipped pair from the list. The reference
// for the triangulation that the field now uses.
namespace reference {

int ExtremeByAngle(const TStreamVertex& pivot, int mode, const std::vector<TStreamVertex>& points) {
    int choice = -1;
    float choiceAngle = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TStreamVertex& q = points[i];
        if (q.id == pivot.id) continue;
        const float angle = std::atan2(pivot.y - q.y, pivot.x - q.x);
        if (choice < 0) {
            choice = static_cast<int>(i);
            choiceAngle = angle;
            continue;
        }
        const float delta = CScriptMath::rotationDistanceSigned(angle, choiceAngle);
        if (mode == 1 ? delta >= 0.0f : delta < 0.0f) {
            choice = static_cast<int>(i);
            choiceAngle = angle;
        }
    }
    return choice;
}

void Peel(std::vector<TStreamVertex> points, std::vector<TFlowTriangle>& out) {
    while (points.size() >= 3) {
        int top = -1;
        float topY = -100000000.0f;
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i].y > topY) {
                topY = points[i].y;
                top = static_cast<int>(i);
            }
        if (top < 0) return;
        const TStreamVertex t = points[static_cast<std::size_t>(top)];
        const int ia = ExtremeByAngle(t, 1, points);
        const int ig = ExtremeByAngle(t, 0, points);
        if (ia < 0 || ig < 0) return;
        const TStreamVertex a = points[static_cast<std::size_t>(ia)];
        const TStreamVertex g = points[static_cast<std::size_t>(ig)];
        points.erase(points.begin() + top);
        std::vector<TStreamVertex> chain;
        TStreamVertex c = a;
        bool reachedEnd = false;
        for (std::size_t steps = 0; steps <= points.size(); ++steps) {
            const int next = ExtremeByAngle(c, 0, points);
            if (next < 0) break;
            c = points[static_cast<std::size_t>(next)];
            if (c.id == a.id || c.id == g.id) {
                reachedEnd = true;
                break;
            }
            chain.push_back(c);
        }
        if (!reachedEnd) return;
        TStreamVertex previous = a;
        for (const TStreamVertex& link : chain) {
            out.push_back(TFlowTriangle{{t, previous, link}});
            previous = link;
        }
        out.push_back(TFlowTriangle{{t, previous, g}});
    }
}

float Side(const TStreamVertex& a, const TStreamVertex& b, const TStreamVertex& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

float AngleAt(const TStreamVertex& o, const TStreamVertex& s1, const TStreamVertex& s2) {
    D3DXVECTOR2 u(s1.x - o.x, s1.y - o.y);
    D3DXVECTOR2 v(s2.x - o.x, s2.y - o.y);
    D3DXVec2Normalize(&u, &u);
    D3DXVec2Normalize(&v, &v);
    return std::fabs(std::acos(std::clamp(u.x * v.x + u.y * v.y, -1.0f, 1.0f)));
}

bool SharedEdge(const TFlowTriangle& p, const TFlowTriangle& q, TStreamVertex& s1, TStreamVertex& s2, TStreamVertex& o1,
                TStreamVertex& o2) {
    int shared = 0;
    bool inQ[3] = {false, false, false};
    bool inP[3] = {false, false, false};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (p.v[i].id == q.v[j].id) {
                inP[i] = inQ[j] = true;
                (shared == 0 ? s1 : s2) = p.v[i];
                ++shared;
            }
    if (shared != 2) return false;
    for (int i = 0; i < 3; ++i) {
        if (!inP[i]) o1 = p.v[i];
        if (!inQ[i]) o2 = q.v[i];
    }
    return true;
}

void FlipToDelaunay(std::vector<TFlowTriangle>& triangles) {
    const std::size_t maxPasses = triangles.size() * triangles.size() + 8;
    for (std::size_t pass = 0; pass < maxPasses; ++pass) {
        bool flipped = false;
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            for (std::size_t j = i + 1; j < triangles.size();) {
                TStreamVertex s1, s2, o1, o2;
                if (!SharedEdge(triangles[i], triangles[j], s1, s2, o1, o2)) {
                    ++j;
                    continue;
                }
                const bool convex =
                    !(Side(s1, s2, o1) * Side(s1, s2, o2) > 0.0f) && !(Side(o1, o2, s1) * Side(o1, o2, s2) > 0.0f);
                if (!convex || !(AngleAt(o1, s1, s2) + AngleAt(o2, s1, s2) > 3.1415927f)) {
                    ++j;
                    continue;
                }
                triangles.erase(triangles.begin() + static_cast<std::ptrdiff_t>(j));
                triangles.erase(triangles.begin() + static_cast<std::ptrdiff_t>(i));
                triangles.push_back(TFlowTriangle{{o1, o2, s1}});
                triangles.push_back(TFlowTriangle{{o1, o2, s2}});
                flipped = true;
                if (i >= triangles.size()) break;
            }
        }
        if (!flipped) return;
    }
}

std::vector<TFlowTriangle> Triangulate(std::vector<TStreamVertex> points) {
    std::vector<TFlowTriangle> triangles;
    Peel(std::move(points), triangles);
    std::erase_if(triangles, [](const TFlowTriangle& t) {
        const float e1x = t.v[1].x - t.v[0].x, e1y = t.v[1].y - t.v[0].y;
        const float e2x = t.v[2].x - t.v[0].x, e2y = t.v[2].y - t.v[0].y;
        return !(e1x * e2y - e1y * e2x != 0.0f);
    });
    FlipToDelaunay(triangles);
    std::erase_if(triangles, [](TFlowTriangle& t) { return !t.ComputeMatrix(); });
    return triangles;
}

}  // namespace reference

// Seeded point sets, each against the reference: scattered points, lattices (many cocircular fours, many
// collinear runs), duplicates, collinear runs among scattered points, clusters, chains, and huge
// coordinates whose differences overflow. The same triangles in the same order, with the same vertices
// and matrices.
TEST(StreamTriangles, TheTriangulationMakesTheTrianglesOfTheReference) {
    std::mt19937 random(75);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int flipped = 0;
    for (int shape = 0; shape < 7; ++shape) {
        for (int round = 0; round < 14; ++round) {
            std::vector<TStreamVertex> points;
            const int n = 1 + below(round < 4 ? 12 : 60);
            for (int i = 0; i < n; ++i) {
                TStreamVertex p{0, 0, uniform(-3, 3), uniform(0, 200), i};
                switch (shape) {
                    case 0:  // scattered
                        p.x = uniform(-1000, 1000);
                        p.y = uniform(-1000, 1000);
                        break;
                    case 1:  // a lattice
                        p.x = static_cast<float>(below(12)) * 100.0f;
                        p.y = static_cast<float>(below(12)) * 100.0f;
                        break;
                    case 2:  // a small lattice: mostly duplicates
                        p.x = static_cast<float>(below(3)) * 50.0f;
                        p.y = static_cast<float>(below(3)) * 50.0f;
                        break;
                    case 3:  // collinear runs among scattered points
                        if (below(3) == 0) {
                            p.x = uniform(-1000, 1000);
                            p.y = uniform(-1000, 1000);
                        } else {
                            const float t = uniform(-1000, 1000);
                            const int line = below(3);
                            p.x = line == 0 ? t : line == 1 ? 300.0f : t;
                            p.y = line == 0 ? 0.0f : line == 1 ? t : t * 0.5f + 10.0f;
                        }
                        break;
                    case 4:  // clusters
                        p.x = static_cast<float>(below(4)) * 1500.0f + uniform(-200, 200);
                        p.y = static_cast<float>(below(3)) * 900.0f + uniform(-200, 200);
                        break;
                    case 5:  // a chain
                        p.x = static_cast<float>(i) * 90.0f;
                        p.y = uniform(-60, 60);
                        break;
                    default:  // huge coordinates among ordinary ones
                        p.x = uniform(-1000, 1000);
                        p.y = uniform(-1000, 1000);
                        if (below(5) == 0) p.x = below(2) ? 3e38f : -2e38f;
                        if (below(7) == 0) p.y = below(2) ? 1e30f : -3e38f;
                        break;
                }
                points.push_back(p);
            }
            const std::vector<TFlowTriangle> expected = reference::Triangulate(points);
            const std::vector<TFlowTriangle> got = TriangulateStreamPoints(points);
            ASSERT_EQ(got.size(), expected.size()) << "shape " << shape << " round " << round;
            for (std::size_t i = 0; i < got.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "shape " << shape << " round " << round << " triangle " << i);
                ASSERT_EQ(std::memcmp(&got[i], &expected[i], sizeof(TFlowTriangle)), 0);
            }
            flipped += expected.size() >= 2 ? 1 : 0;
        }
    }
    EXPECT_GT(flipped, 80) << "most sets make several triangles";
}

// Points on one circle keep flipping the same pairs: the flips end all the same, with triangles that still
// cover only the given points.
TEST(StreamTriangles, PointsOnACircleEndTheFlips) {
    for (const int count : {8, 12, 40}) {
        SCOPED_TRACE(count);
        std::vector<TStreamVertex> points;
        for (int i = 0; i < count; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / count;
            points.push_back(
                {static_cast<float>(500.0 * std::cos(a)), static_cast<float>(500.0 * std::sin(a)), 0, 1, i});
        }
        const std::vector<TFlowTriangle> triangles = TriangulateStreamPoints(points);
        EXPECT_FALSE(triangles.empty());
        for (const TFlowTriangle& t : triangles)
            for (const TStreamVertex& v : t.v) EXPECT_TRUE(v.id >= 0 && v.id < count);
    }
}

TEST_F(Streams, DegenerateAndFarPointsBuildWithoutHangingOrLeavingTheGrid) {
    // Coincident points, and points far beyond the level.
    for (int i = 0; i < 4; ++i) game->CreateStreamPoint(100, 100, 0, 0, 1);
    game->CreateStreamPoint(-1e9f, 0, 0, 0, 1);
    game->CreateStreamPoint(1e9f, 0, 0, 0, 1);
    game->CreateStreamPoint(0, 1e9f, 0, 0, 1);
    CActor* ship = Ship(100, 200);
    CStream* stream = Volume<CStream>(100, 100, 3e9f);
    stream->Tick(1.0f / 60);
    EXPECT_EQ(stream->streamPoints.size(), 7u);
    EXPECT_GE(stream->cellMinX, 0);
    EXPECT_LT(stream->cellMaxX, game->grid.Width());
    EXPECT_GE(stream->cellMinY, 0);
    EXPECT_LT(stream->cellMaxY, game->grid.Height());
    for (const TFlowTriangle& t : stream->flowTriangles) {
        const float det = (t.v[1].x - t.v[0].x) * (t.v[2].y - t.v[0].y) - (t.v[1].y - t.v[0].y) * (t.v[2].x - t.v[0].x);
        EXPECT_NE(det, 0.0f);
    }
    EXPECT_LE(ship->pendingForces.size(), 2u);

    // Only coincident and collinear points: no triangle at all.
    std::vector<TStreamVertex> points;
    for (int i = 0; i < 5; ++i) points.push_back({10, 10, 0, 1, i});
    for (int i = 0; i < 4; ++i) points.push_back({100.0f * static_cast<float>(i), 50, 0, 1, 5 + i});
    EXPECT_TRUE(TriangulateStreamPoints(points).empty());
}

}  // namespace

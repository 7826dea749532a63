// Vortices and streams: which actors they push, where, along which direction and how hard, and the flow
// field a stream builds from the mission's stream points.

#include <ode/ode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "actors/Stream.h"
#include "game/Game.h"
#include "game/GameWorldFixture.h"
#include "ossel/ScriptMath.h"
#include "support/StreamReference.h"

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
        // A ship made at the origin has not moved: it is filed all the same.
        if (!ship->moved) game->AddMovedObject(ship);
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

// Ships on the corners and edges of a stream's triangles and scattered over it, with bows of all lengths
// and every heading: one tick queues on each the pushes that the walk over every triangle would, in the
// same order, bit for bit.
TEST_F(Streams, ATickPushesEachShipAsTheWalkOverEveryTriangleWould) {
    std::mt19937 random(89);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    // A lattice of points (shared edges and corners) beside scattered ones, flowing every which way.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            game->CreateStreamPoint(static_cast<float>(i) * 150.0f, static_cast<float>(j) * 150.0f, 0, uniform(-3, 3),
                                    uniform(0, 50));
    for (int i = 0; i < 300; ++i)
        game->CreateStreamPoint(uniform(1700, 3500), uniform(-500, 1800), 0, uniform(-3, 3), uniform(0, 50));
    CStream* stream = Volume<CStream>(0, 0, 400);
    stream->power = 1234.5f;
    stream->flowBuilt = stream->BuildFlowField();
    const std::vector<TFlowTriangle>& triangles = stream->flowTriangles;
    ASSERT_GT(triangles.size(), 500u);

    std::vector<CActor*> ships;
    for (std::size_t i = 0; i < triangles.size(); i += 2) {
        const TFlowTriangle& t = triangles[i];
        ships.push_back(Ship(t.v[0].x, t.v[0].y));
        ships.push_back(Ship(t.v[0].x + 0.5f * (t.v[1].x - t.v[0].x), t.v[0].y + 0.5f * (t.v[1].y - t.v[0].y)));
        const float s = uniform(0, 1);
        ships.push_back(Ship(t.v[1].x + s * (t.v[2].x - t.v[1].x), t.v[1].y + s * (t.v[2].y - t.v[1].y)));
    }
    for (int i = 0; i < 600; ++i) ships.push_back(Ship(uniform(-100, 3600), uniform(-600, 1900)));
    for (CActor* ship : ships) {
        ship->length = random() % 4 == 0 ? 0.0f : uniform(5, 80);
        ship->centerOffsetY = uniform(-10, 10);
        ship->weight = uniform(1, 200);
        ship->SetRotation(uniform(-4, 4));
    }
    game->RefileMovedObjects();

    stream->Tick(1.0f / 60);

    constexpr float kStreamForceScale = 0.012f;
    const float power = stream->power;
    std::size_t pushed = 0;
    for (CActor* ship : ships) {
        const float ax = ship->position.x, ay = ship->position.y, heading = ship->rotation;
        std::vector<TPendingForce> expected;
        for (const TFlowTriangle& t : triangles) {
            float b = 0.0f, d = 0.0f;
            if (!t.Contains(ax, ay, b, d)) continue;
            const float strength = TFlowTriangle::Interpolate(t.v[0].strength, t.v[1].strength, t.v[2].strength, b, d);
            const float flow = TFlowTriangle::Interpolate(t.v[0].rotation, t.v[1].rotation, t.v[2].rotation, b, d);
            const float push = power * strength * ship->weight * kStreamForceScale;
            expected.push_back({ax, ay, std::cos(flow) * push, std::sin(flow) * push});
            if (ship->length == 0.0f) continue;
            const float bow = ship->centerOffsetY + ship->length;
            const float aside = 2.0f * 0.6f * power * bow / ship->length * ship->weight * kStreamForceScale;
            expected.push_back(
                {ax + bow * std::cos(heading), ay + bow * std::sin(heading), 0.0f * aside, -1.0f * aside});
        }
        ASSERT_EQ(ship->pendingForces.size(), expected.size()) << "at " << ax << ", " << ay;
        if (expected.empty()) continue;
        EXPECT_EQ(std::memcmp(ship->pendingForces.data(), expected.data(), expected.size() * sizeof(TPendingForce)), 0)
            << "at " << ax << ", " << ay;
        ++pushed;
    }
    EXPECT_GT(pushed, ships.size() * 3 / 4);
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
                const std::vector<TStreamVertex> expected = skerrow::test::CollectByRescanning(points, x, y, radius);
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

// Below a radius of about 5e-23 the squared steps underflow: points a few 1e-23 apart are at distance 0,
// near each other however small the radius. The fill takes them as a rescan does: the stored input that
// showed it (two points, the second near only the first), and chains of such steps down to the smallest
// radius.
TEST(StreamFill, PointsWhoseSquaredStepsUnderflowAreNearAsTheDistanceSays) {
    const auto chain = [](float step) {
        std::vector<TStreamVertex> points;
        for (int k = 6; k >= 1; --k) points.push_back({step * static_cast<float>(k), 0, 0, 1, 0});
        return points;
    };
    struct Case {
        const char* what;
        float radius;
        std::vector<TStreamVertex> points;
    };
    const Case cases[] = {
        {"the stored input",
         std::bit_cast<float>(0x0da24260u),
         {{std::bit_cast<float>(0x19c16d9au), 0, 0, 1, 0}, {std::bit_cast<float>(0x1a416d9au), 0, 0, 1, 0}}},
        {"a chain at radius 1e-30", 1e-30f, chain(2e-23f)},
        {"a chain at the smallest radius", std::numeric_limits<float>::denorm_min(), chain(2e-23f)},
        {"a chain at radius 4e-23", 4e-23f, chain(2.5e-23f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TStreamVertex> got = CollectStreamPoints(c.points, 0, 0, c.radius);
        EXPECT_EQ(got.size(), c.points.size());
        const std::vector<TStreamVertex> expected = skerrow::test::CollectByRescanning(c.points, 0, 0, c.radius);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(std::memcmp(&got[i], &expected[i], sizeof got[i]), 0);
    }
}

// The edges in two triangles, each with the two vertices opposite it; the edges in one triangle (the rim)
// and in more than two are counted.
struct TInnerEdge {
    std::int32_t a, b, c, d;
};
struct TEdges {
    std::vector<TInnerEdge> inner;
    std::size_t rim = 0, crowded = 0;
    std::set<std::int32_t> used;
};
TEdges EdgesOf(const std::vector<TFlowTriangle>& triangles) {
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::int32_t>> opposite;
    TEdges edges;
    for (const TFlowTriangle& t : triangles)
        for (int k = 0; k < 3; ++k) {
            const std::int32_t a = t.v[k].id, b = t.v[(k + 1) % 3].id;
            opposite[{std::min(a, b), std::max(a, b)}].push_back(t.v[(k + 2) % 3].id);
            edges.used.insert(a);
        }
    for (const auto& [edge, others] : opposite) {
        if (others.size() == 1) ++edges.rim;
        if (others.size() == 2) edges.inner.push_back({edge.first, edge.second, others[0], others[1]});
        if (others.size() > 2) ++edges.crowded;
    }
    return edges;
}

// What makes triangles a triangulation of the points' hull: every edge in at most two triangles, as many
// triangles as Euler's formula gives for the points used and the edges on the rim, and their areas adding up
// to the hull's. Returns the inner edges.
std::vector<TInnerEdge> ExpectTriangulatesHull(const std::vector<TStreamVertex>& points,
                                               const std::vector<TFlowTriangle>& triangles) {
    const TEdges edges = EdgesOf(triangles);
    double area = 0;
    for (const TFlowTriangle& t : triangles)
        area += std::fabs((static_cast<double>(t.v[1].x) - t.v[0].x) * (static_cast<double>(t.v[2].y) - t.v[0].y) -
                          (static_cast<double>(t.v[1].y) - t.v[0].y) * (static_cast<double>(t.v[2].x) - t.v[0].x)) /
                2;
    EXPECT_EQ(edges.crowded, 0u);
    EXPECT_EQ(triangles.size() + 2 + edges.rim, 2 * edges.used.size());
    // The hull by the monotone chain.
    std::vector<std::pair<double, double>> sorted;
    for (const TStreamVertex& p : points) sorted.emplace_back(p.x, p.y);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const auto cross = [](const auto& o, const auto& a, const auto& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> hull(2 * sorted.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], sorted[i]) <= 0) --k;
        hull[k++] = sorted[i];
    }
    for (std::size_t i = sorted.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], sorted[i]) <= 0) --k;
        hull[k++] = sorted[i];
    }
    double hullArea = 0;
    for (std::size_t i = 1; i + 1 < k; ++i) hullArea += cross(hull[0], hull[i], hull[i + 1]) / 2;
    EXPECT_NEAR(area, hullArea, 1e-9 * hullArea);
    return edges.inner;
}

// The inner edges whose pair of triangles the peeling and its flips would not keep: what they make of the
// four points lacks one of the two. (Four points not in convex position have a third triangle.) Edges whose
// opposite angles add up to within `tie` of half a turn are left out: the peeling reads angles through
// float arc cosines, which near a small angle are off by up to about 1e-4.
int Unsettled(const std::vector<TStreamVertex>& points, const std::vector<TInnerEdge>& inner, double tie = 0) {
    int unsettled = 0;
    const auto at = [&](std::int32_t id) { return points[static_cast<std::size_t>(id)]; };
    const auto angle = [&](std::int32_t o, std::int32_t a, std::int32_t b) {
        const double ux = static_cast<double>(at(a).x) - at(o).x, uy = static_cast<double>(at(a).y) - at(o).y;
        const double vx = static_cast<double>(at(b).x) - at(o).x, vy = static_cast<double>(at(b).y) - at(o).y;
        return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
    };
    for (const TInnerEdge& e : inner) {
        if (std::fabs(angle(e.c, e.a, e.b) + angle(e.d, e.a, e.b) - 3.14159265358979) < tie) continue;
        const auto made =
            skerrow::test::CanonicalTriangles(TriangulateStreamPointsByPeeling({at(e.a), at(e.b), at(e.c), at(e.d)}));
        for (const std::int32_t o : {e.c, e.d}) {
            std::array<std::int32_t, 3> kept{e.a, e.b, o};
            std::sort(kept.begin(), kept.end());
            if (!std::binary_search(made.begin(), made.end(), kept)) {
                ++unsettled;
                break;
            }
        }
    }
    return unsettled;
}

// Seeded point sets, each against the peeling and its flips: scattered points, lattices (many cocircular
// fours, many collinear runs), duplicates, collinear runs among scattered points, clusters, chains, and
// huge coordinates whose differences overflow. The same triangles of the same vertices, in whatever order.
// The last round goes past the size up to which sets with ties are still peeled: there the triangles are
// the sweep's, exactly the Delaunay triangles of the points.
TEST(StreamTriangles, TheTriangulationMakesTheTrianglesOfTheReference) {
    std::mt19937 random(75);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int flipped = 0;
    for (int shape = 0; shape < 7; ++shape) {
        for (int round = 0; round < 14; ++round) {
            std::vector<TStreamVertex> points;
            const int n = round < 13 ? 1 + below(round < 4    ? 12
                                                 : round < 11 ? 60
                                                              : 300)
                                     : static_cast<int>(kStreamPointsPeeledAtMost) + 1 + below(300);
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
            const std::vector<TFlowTriangle> got = TriangulateStreamPoints(points);
            flipped += got.size() >= 2 ? 1 : 0;
            if (skerrow::test::PlaceCount(points) > kStreamPointsPeeledAtMost) {
                EXPECT_EQ(skerrow::test::SweepFault(points, got), "") << "shape " << shape << " round " << round;
                continue;
            }
            const std::vector<TFlowTriangle> expected = TriangulateStreamPointsByPeeling(points);
            EXPECT_EQ(skerrow::test::TriangleDifference(got, expected), "") << "shape " << shape << " round " << round;
        }
    }
    EXPECT_GT(flipped, 70) << "most sets make several triangles";
}

// A lattice of columns x rows points `spacing` apart from (0, 0), row by row; the strength is the column.
std::vector<TStreamVertex> Lattice(int columns, int rows, float spacing) {
    std::vector<TStreamVertex> points;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            points.push_back({spacing * static_cast<float>(i), spacing * static_cast<float>(j), 0,
                              static_cast<float>(i), static_cast<std::int32_t>(points.size())});
    return points;
}

// The five points of one raw point spread as the stream fuzz target spreads a set (offsets of 40 along x
// and 20 along y): at a height of 1.1e8 the float heights round to steps of 8, so three of them lie nearly
// on one line.
std::vector<TStreamVertex> NearlyCollinearFive() {
    const float x = std::bit_cast<float>(0xbfd51769u), y = std::bit_cast<float>(0x4cd2b524u);
    std::vector<TStreamVertex> points;
    for (const float offset : {0.0f, 40.0f, 80.0f, 120.0f, 160.0f})
        points.push_back({x + offset, y + offset * 0.5f, 0, 1, static_cast<std::int32_t>(points.size())});
    return points;
}

// Sets with ties up to the cut keep the peeling's triangles, which settle the ties otherwise than the sweep
// would: a lattice, rings of points, five points three of which lie nearly on one line (the sweep makes a
// sliver of them that it flips away), a lattice of exactly the cut's size, and the same with one point
// listed again before it (coinciding points count once, at the cut as anywhere).
TEST(StreamTriangles, SetsWithTiesUpToTheCutKeepThePeelingsTriangles) {
    std::vector<TStreamVertex> rings{{0, 0, 0, 0, 0}};
    for (int ring = 1; ring <= 3; ++ring)
        for (int k = 0; k < 24; ++k) {
            const double angle = 2.0 * 3.14159265358979 * k / 24;
            rings.push_back({static_cast<float>(100.0 * ring * std::cos(angle)),
                             static_cast<float>(100.0 * ring * std::sin(angle)), 0, static_cast<float>(ring),
                             static_cast<std::int32_t>(rings.size())});
        }
    const std::vector<TStreamVertex> atTheCut = Lattice(32, 16, 10);
    ASSERT_EQ(atTheCut.size(), kStreamPointsPeeledAtMost);
    std::vector<TStreamVertex> listedAgain = atTheCut;
    listedAgain.insert(listedAgain.begin(), atTheCut[200]);
    listedAgain.front().strength = 99;
    for (std::size_t i = 0; i < listedAgain.size(); ++i) listedAgain[i].id = static_cast<std::int32_t>(i);

    struct Case {
        const char* what;
        std::vector<TStreamVertex> points;
        std::size_t triangles;  // 0: not checked
    };
    const Case cases[] = {
        {"a 9 x 9 lattice", Lattice(9, 9, 10), 128},
        {"three rings and their centre", rings, 0},
        {"five points, three nearly on one line", NearlyCollinearFive(), 3},
        {"a lattice of the cut's size", atTheCut, 0},
        {"the same with a point listed again first", listedAgain, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TFlowTriangle> got = TriangulateStreamPoints(c.points);
        EXPECT_EQ(skerrow::test::TriangleDifference(got, TriangulateStreamPointsByPeeling(c.points)), "");
        if (c.triangles != 0) EXPECT_EQ(got.size(), c.triangles);
    }
}

// Coinciding points count once, as the first listed of them, whichever way the set goes: a lattice (its
// ties are peeled), scattered points (the sweep by height) and more scattered points than the cut (the
// sweep by distance), each with copies of some points listed before and after them, with other values. The
// triangles are those of the set without the later copies, which appear in none.
TEST(StreamTriangles, CoincidingPointsCountOnceAsTheFirstListed) {
    std::mt19937 random(31);
    std::uniform_real_distribution<float> coordinate(-1000, 1000);
    const auto scattered = [&](int n) {
        std::vector<TStreamVertex> points;
        for (int i = 0; i < n; ++i) points.push_back({coordinate(random), coordinate(random), 0, 1, i});
        return points;
    };
    for (const std::vector<TStreamVertex>& distinct : {Lattice(6, 5, 10), scattered(40), scattered(700)}) {
        SCOPED_TRACE(distinct.size());
        // Copies of every seventh point with another strength: the odd ones listed before all the points,
        // the even ones after.
        std::vector<TStreamVertex> before, after;
        std::vector<bool> originalLater(distinct.size(), false);
        for (std::size_t i = 0; i < distinct.size(); i += 7) {
            TStreamVertex copy = distinct[i];
            copy.strength = 50;
            (i % 2 == 0 ? after : before).push_back(copy);
            originalLater[i] = i % 2 != 0;
        }
        std::vector<TStreamVertex> points = before;
        points.insert(points.end(), distinct.begin(), distinct.end());
        points.insert(points.end(), after.begin(), after.end());
        std::vector<bool> later(before.size(), false);
        later.insert(later.end(), originalLater.begin(), originalLater.end());
        later.resize(points.size(), true);
        std::vector<TStreamVertex> firsts;
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i].id = static_cast<std::int32_t>(i);
            if (!later[i]) firsts.push_back(points[i]);
        }
        const std::vector<TFlowTriangle> got = TriangulateStreamPoints(points);
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(skerrow::test::TriangleDifference(got, TriangulateStreamPoints(firsts)), "");
        if (distinct.size() <= kStreamPointsPeeledAtMost)
            EXPECT_EQ(skerrow::test::TriangleDifference(got, TriangulateStreamPointsByPeeling(points)), "");
    }
}

// The integer points of the circle of radius r round (0, 0), ids from `firstId`.
std::vector<TStreamVertex> IntegerCircle(std::int64_t r, std::int32_t firstId) {
    std::vector<TStreamVertex> points;
    for (std::int64_t x = -r; x <= r; ++x) {
        const std::int64_t y2 = r * r - x * x;
        auto y = static_cast<std::int64_t>(std::sqrt(static_cast<double>(y2)));
        while (y * y > y2) --y;
        while ((y + 1) * (y + 1) <= y2) ++y;
        if (y * y != y2) continue;
        for (const std::int64_t sy : {y, -y}) {
            points.push_back({static_cast<float>(x), static_cast<float>(sy), 0, 1,
                              firstId + static_cast<std::int32_t>(points.size())});
            if (y == 0) break;
        }
    }
    return points;
}

// The sweep's triangles are exactly the Delaunay triangles, checked with rationals, on sets that reach
// its exact tests: integer points on one circle (every in-circle test exactly zero: cocircular points keep
// their edge); the same circle moved so that one of its points is (0, 0), and that point moved by one unit
// in the last place into the circle or out of it (in-circle tests far too close to zero for doubles,
// decided by the integers); and six points in whose sweep a flip hands a hull edge over.
TEST(StreamTriangles, TheSweepsTrianglesAreExactlyDelaunay) {
    // 5 * 13 * 17 * 29 * 37: 972 integer points on the circle, each coordinate exact as a float.
    constexpr std::int64_t kRadius = 1185665;
    const std::vector<TStreamVertex> circle = IntegerCircle(kRadius, 0);
    ASSERT_EQ(circle.size(), 972u);
    std::vector<TStreamVertex> throughZero = circle;
    TStreamVertex* zero = nullptr;
    for (TStreamVertex& p : throughZero) {
        p.x -= static_cast<float>(kRadius);
        if (p.x == 0 && p.y == 0) zero = &p;
    }
    ASSERT_NE(zero, nullptr);
    const float tiny = std::numeric_limits<float>::denorm_min();
    zero->x = -tiny;
    const std::vector<TStreamVertex> movedIn = throughZero;
    zero->x = tiny;
    const std::vector<TStreamVertex> movedOut = throughZero;
    // Free of ties, so not peeled: when (46, 30) joins, a flip hands the hull edge from (40, 10) to (45, 20)
    // to another half-edge, and (93, 40) then joins the hull at that edge.
    const std::vector<TStreamVertex> hullFlip{{1, 50, 0, 1, 0}, {93, 40, 0, 1, 1}, {40, 10, 0, 1, 2},
                                              {26, 0, 0, 1, 3}, {46, 30, 0, 1, 4}, {45, 20, 0, 1, 5}};
    struct Case {
        const char* what;
        const std::vector<TStreamVertex>& points;
    };
    const Case cases[] = {
        {"integer points on one circle", circle},
        {"a point moved into the circle", movedIn},
        {"a point moved out of the circle", movedOut},
        {"a flip hands a hull edge over", hullFlip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(skerrow::test::SweepFault(c.points, TriangulateStreamPoints(c.points)), "");
    }
}

// Seeded sets of 10,000 points, too many for the peeling: scattered over a square, in clusters, and along a
// thin strip. The triangles cover the hull, and every pair sharing an edge is what the peeling and its
// flips make of those four points: no pair that they would flip is left, so the flips, from the fan that
// covers the hull, end here (in general position they have no other place to end). The only pairs they
// would flip are ties for their float angles, where the exact rule decides.
TEST(StreamTriangles, TenThousandPointsMakeTheTrianglesThePeelingsFlipsEndAt) {
    std::mt19937 random(83);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (int shape = 0; shape < 3; ++shape) {
        SCOPED_TRACE(shape);
        std::vector<TStreamVertex> points;
        for (std::int32_t i = 0; i < 10000; ++i) {
            TStreamVertex p{0, 0, uniform(-3, 3), uniform(0, 200), i};
            if (shape == 0) {
                p.x = uniform(-5000, 5000);
                p.y = uniform(-5000, 5000);
            } else if (shape == 1) {
                p.x = static_cast<float>(random() % 5) * 3000.0f + uniform(-400, 400);
                p.y = static_cast<float>(random() % 4) * 2000.0f + uniform(-400, 400);
            } else {
                p.x = uniform(0, 100000);
                p.y = uniform(0, 50);
            }
            points.push_back(p);
        }
        const std::vector<TFlowTriangle> triangles = TriangulateStreamPoints(points);
        const std::vector<TInnerEdge> inner = ExpectTriangulatesHull(points, triangles);
        ASSERT_GT(inner.size(), 10000u);
        EXPECT_EQ(Unsettled(points, inner, 1e-3), 0);
        // The ties themselves are few.
        EXPECT_LT(Unsettled(points, inner), 50);
    }
}

// Large sets made of ties end at once: points on one circle, all at one place, on one line, a lattice, and
// a scattered set listed twice (the second copies add nothing: each place keeps its first point).
TEST(StreamTriangles, LargeSetsOfTiesEndWithATriangulationOfTheirHull) {
    const auto circle = [](std::int32_t n) {
        std::vector<TStreamVertex> points;
        for (std::int32_t i = 0; i < n; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / n;
            points.push_back(
                {static_cast<float>(100.0 * std::cos(a)), static_cast<float>(100.0 * std::sin(a)), 0, 1, i});
        }
        return points;
    };
    std::vector<TStreamVertex> same, line, lattice, scattered;
    for (std::int32_t i = 0; i < 20000; ++i) {
        same.push_back({7, 7, 0, 1, i});
        line.push_back({static_cast<float>(i % 977) * 3.0f, static_cast<float>(i % 977) * 5.0f, 0, 1, i});
        lattice.push_back({static_cast<float>(i % 141) * 10.0f, static_cast<float>(i / 141) * 10.0f, 0, 1, i});
    }
    std::mt19937 random(83);
    std::uniform_real_distribution<float> coordinate(-100, 100);
    for (std::int32_t i = 0; i < 5000; ++i) scattered.push_back({coordinate(random), coordinate(random), 0, 1, i});
    std::vector<TStreamVertex> twice = scattered;
    for (std::int32_t i = 0; i < 5000; ++i) {
        twice.push_back(scattered[static_cast<std::size_t>(i)]);
        twice.back().id = 5000 + i;
    }

    for (const auto& points : {circle(20000), lattice}) {
        const std::vector<TFlowTriangle> triangles = TriangulateStreamPoints(points);
        EXPECT_FALSE(triangles.empty());
        ExpectTriangulatesHull(points, triangles);
    }
    EXPECT_TRUE(TriangulateStreamPoints(same).empty());
    EXPECT_TRUE(TriangulateStreamPoints(line).empty());
    EXPECT_EQ(skerrow::test::CanonicalTriangles(TriangulateStreamPoints(twice)),
              skerrow::test::CanonicalTriangles(TriangulateStreamPoints(scattered)));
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

    // Coincident points and points on one line through their place: no triangle at all.
    std::vector<TStreamVertex> points;
    for (int i = 0; i < 5; ++i) points.push_back({10, 10, 0, 1, i});
    for (int i = 0; i < 4; ++i)
        points.push_back({10 + 100.0f * static_cast<float>(i), 10 + 50.0f * static_cast<float>(i), 0, 1, 5 + i});
    EXPECT_TRUE(TriangulateStreamPoints(points).empty());
}

// A 9 x 9 lattice of stream points whose strength alternates between 0 and 9 from point to point: each
// cell's strength inside depends on the diagonal that splits it. The peeling splits every cell from its
// lower left to its upper right corner.
TEST_F(Streams, ALatticeFieldInterpolatesOverThePeelingsTriangles) {
    constexpr float kSpacing = 100;
    const auto strengthAt = [](int i, int j) { return (i + j) % 2 == 0 ? 0.0f : 9.0f; };
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i)
            game->CreateStreamPoint(kSpacing * static_cast<float>(i), kSpacing * static_cast<float>(j), 0, 0,
                                    strengthAt(i, j));
    struct Case {
        int i, j;  // the cell's lower left corner
    };
    const Case cells[] = {{0, 0}, {3, 5}, {7, 2}};
    std::vector<CActor*> ships;
    for (const Case& c : cells) {
        // Below the cell's rising diagonal: in the triangle of its lower left, lower right and upper right.
        ships.push_back(Ship(kSpacing * (static_cast<float>(c.i) + 0.6f), kSpacing * (static_cast<float>(c.j) + 0.3f)));
        ships.back()->weight = 1;
    }
    CStream* stream = Volume<CStream>(0, 0, 150);
    stream->power = 1;
    stream->Tick(1.0f / 60);
    EXPECT_EQ(stream->flowTriangles.size(), 128u);
    for (std::size_t k = 0; k < ships.size(); ++k) {
        const Case& c = cells[k];
        const float strength =
            0.4f * strengthAt(c.i, c.j) + 0.3f * strengthAt(c.i + 1, c.j) + 0.3f * strengthAt(c.i + 1, c.j + 1);
        ASSERT_EQ(ships[k]->pendingForces.size(), 1u) << c.i << " " << c.j;
        EXPECT_NEAR(ships[k]->pendingForces[0].fx, strength * 0.012f, 1e-5) << c.i << " " << c.j;
    }
}

}  // namespace

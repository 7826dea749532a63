/*
 * Implements each distribution kind: its evaluation, cloning, curve editing and serialization.
 * Both curve kinds keep their points sorted by x because every insertion goes through
 * InsertPosition, and MovePoint removes the point and inserts it again rather than editing it in
 * place. The band curve gives each point two editing handles: index i is the lower y0 and index n
 * + i is the upper y1. Serialize uses one code path for both directions, choosing by IsWriting, so
 * the order of fields is the same when writing and when reading. MakeDistribution turns a stored
 * kind code back into an empty object that Serialize can then fill.
 */
#include "particles/ParameterDistribution.h"

#include <algorithm>
#include <cmath>

#include "particles/Enumeration.h"
#include "particles/Serializer.h"

namespace Particle {

// ---- base: every editing operation is refused ----

int ParameterDistribution::SetFromString(const std::string&) { return -1; }
int ParameterDistribution::FindPoint(float, float, float, float) const { return -1; }
int ParameterDistribution::HitTest(float, float, float, float, float*, float*, float*) const { return -1; }
int ParameterDistribution::RemovePoint(int) { return -1; }
int ParameterDistribution::AddPoint(float, float, float) { return -1; }
int ParameterDistribution::MovePoint(int, float, float) { return -1; }
int ParameterDistribution::GetPoint(int, float*, float*) const { return -1; }
// GetPoints appends nothing to out, and AddPoints returns 0 because it reports how many points it
// added, matching what the curve kinds return.
void ParameterDistribution::GetPoints(std::vector<PointTriple>&, const std::vector<int>*) const {}
int ParameterDistribution::AddPoints(const std::vector<PointTriple>&) { return 0; }

namespace {

// The curve through points (x_i, y(i)) at t: before the first point its y, beyond the last point its y;
// in between the segment whose right end is the first x strictly greater than t. A segment narrower than
// 0.0001 gives its right y, so stacked points make a step instead of dividing by a tiny width.
template <typename Points, typename YOf>
float CurveAt(const Points& points, float t, YOf y) {
    const std::size_t n = points.size();
    if (n == 0) return 0.0f;
    // Because the test is >=, t exactly at the first x also takes y(0).
    if (n == 1 || points[0].x >= t) return y(0);
    for (std::size_t i = 1; i < n; ++i) {
        // The test is strict, so t equal to an inner point's x starts the next segment. With xs 0,
        // 1, 2 and t = 1, the segment 1-2 is used and gives y(1).
        if (points[i].x > t) {
            const float dx = points[i].x - points[i - 1].x;
            if (dx < 0.0001f) return y(i);
            // For points (0,0) and (2,4) at t = 0.5: i = 1, dx = 2, and the result is 0 + 0.5 / 2
            // * 4 = 1.
            return y(i - 1) + (t - points[i - 1].x) / dx * (y(i) - y(i - 1));
        }
    }
    // Reached only when t is at or beyond the last x.
    return y(n - 1);
}

// Position before the first point whose x is strictly greater (equal x goes after existing points).
template <typename Points>
std::size_t InsertPosition(const Points& points, float x) {
    // With xs 0, 1, 1, 2 and x = 1, the result is 3, so the new point goes after both equal
    // points.
    auto it = std::upper_bound(points.begin(), points.end(), x, [](float v, const auto& p) { return v < p.x; });
    return static_cast<std::size_t>(it - points.begin());
}

// Projection of (x, y) onto the segment a-b within tolerances; sets u and returns true on a hit.
bool SegmentHit(float ax, float ay, float bx, float by, float x, float y, float tolA, float tolB, float* u) {
    const float dx = bx - ax;
    const float dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // Written as a negated comparison so that a NaN length also fails, and a segment of near-zero
    // length is never divided by.
    if (!(len2 > 0.00001f)) return false;
    // v is the projection's position along a-b, from 0 at a to 1 at b. For a = (0,0), b = (2,0)
    // and (x, y) = (1, 0.05): len2 = 4 and v = 0.5. The projected point (1, 0) then passes when
    // tolB > 0.05.
    const float v = (dy * (y - ay) + dx * (x - ax)) / len2;
    if (v < 0.0f || v > 1.0f) return false;
    // tolA bounds the x distance and tolB bounds the y distance between the projected point and
    // (x, y). Each is checked separately, not as one radius.
    if (!(tolA > std::fabs(ax + dx * v - x)) || !(tolB > std::fabs(ay + dy * v - y))) return false;
    *u = v;
    return true;
}

// Every out-pointer is optional; callers pass null for any result they do not need.
void Put(float* out, float v) {
    if (out) *out = v;
}

}  // namespace

// ---- Constant, Uniform, String, Enum ----

std::unique_ptr<ParameterDistribution> ParameterDistributionConstant::Clone() const {
    // The Clone functions use the protected copy constructor, so the copy keeps the kind code of
    // the source.
    return std::make_unique<ParameterDistributionConstant>(*this);
}

std::unique_ptr<ParameterDistribution> ParameterDistributionUniform::Clone() const {
    return std::make_unique<ParameterDistributionUniform>(*this);
}

std::unique_ptr<ParameterDistribution> ParameterDistributionConstantString::Clone() const {
    return std::make_unique<ParameterDistributionConstantString>(*this);
}

std::unique_ptr<ParameterDistribution> ParameterDistributionConstantEnum::Clone() const {
    return std::make_unique<ParameterDistributionConstantEnum>(*this);
}

NameId ParameterDistributionConstantEnum::GetNameId() const {
    const Enumeration* e = FindEnumeration(enumeration);
    return e ? e->GetValue(index) : NameId{Names::Empty};
}

std::string ParameterDistributionConstantEnum::ToString() const { return IdToName(GetNameId()); }

int ParameterDistributionConstantEnum::SetFromString(const std::string& value) {
    const NameId id = NameToId(value);
    // The index is reset before the lookup, so an unknown name or an unregistered enumeration
    // gives 0 and never keeps the old index.
    index = 0;
    if (const Enumeration* e = FindEnumeration(enumeration)) {
        const int found = e->Find(id);
        if (found >= 0) index = found;
    }
    return 0;
}

std::unique_ptr<ParameterDistribution> MakeDistribution(int kind) {
    switch (kind) {
        case CONSTANT:
            return std::make_unique<ParameterDistributionConstant>();
        case CONSTANT_CURVE:
            return std::make_unique<ParameterDistributionConstantCurve>();
        case UNIFORM:
            return std::make_unique<ParameterDistributionUniform>();
        case UNIFORM_CURVE:
            return std::make_unique<ParameterDistributionUniformCurve>();
        case CONSTANT_STRING:
            return std::make_unique<ParameterDistributionConstantString>();
        case CONSTANT_ENUM:
            return std::make_unique<ParameterDistributionConstantEnum>();
        // DISTRIBUTION_BASE also ends up here, because the abstract base cannot be created.
        default:
            return nullptr;
    }
}

// ---- ConstantCurve ----

float ParameterDistributionConstantCurve::At(float t) const {
    return CurveAt(points, t, [this](std::size_t i) { return points[i].y; });
}

// r is ignored, because a plain curve has no random part.
float ParameterDistributionConstantCurve::Evaluate(float t, float) const { return At(t); }

std::unique_ptr<ParameterDistribution> ParameterDistributionConstantCurve::Clone() const {
    return std::make_unique<ParameterDistributionConstantCurve>(*this);
}

int ParameterDistributionConstantCurve::FindPoint(float x, float y, float tolX, float tolY) const {
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Returns the first point, in x order, that lies within both tolerances. The comparisons
        // are strict, so tolerances of zero never match.
        if (std::fabs(points[i].x - x) < tolX && std::fabs(points[i].y - y) < tolY) return static_cast<int>(i);
    }
    return -1;
}

int ParameterDistributionConstantCurve::HitTest(float x, float y, float tolA, float tolB, float* outX, float* outY,
                                                float*) const {
    if (points.empty()) return -1;
    const Point& first = points.front();
    const Point& last = points.back();
    // Left of the curve, the flat extension is tested on y alone, against tolA rather than tolB.
    // The reported point is (x, first y). A return of 0 means a hit, not a point index.
    if (first.x > x && tolA > std::fabs(first.y - y)) {
        Put(outX, x);
        Put(outY, first.y);
        return 0;
    }
    if (last.x < x && tolA > std::fabs(last.y - y)) {
        Put(outX, x);
        Put(outY, last.y);
        return 0;
    }
    // A single point has no segment, so only the extensions above could hit.
    if (points.size() < 2) return -1;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point& a = points[i - 1];
        const Point& b = points[i];
        float u;
        if (SegmentHit(a.x, a.y, b.x, b.y, x, y, tolA, tolB, &u)) {
            Put(outX, a.x + (b.x - a.x) * u);
            Put(outY, a.y + (b.y - a.y) * u);
            return 0;
        }
    }
    return -1;
}

int ParameterDistributionConstantCurve::RemovePoint(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return -1;
    points.erase(points.begin() + index);
    return 0;
}

// y1 is ignored. The return value is the new point's index, which any later index the caller holds
// must take into account.
int ParameterDistributionConstantCurve::AddPoint(float x, float y0, float) {
    const std::size_t at = InsertPosition(points, x);
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), Point{x, y0});
    return static_cast<int>(at);
}

int ParameterDistributionConstantCurve::MovePoint(int index, float dx, float dy) {
    if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return -1;
    // The point is copied before the erase, because a reference into the vector would dangle
    // afterwards.
    const Point p = points[static_cast<std::size_t>(index)];
    points.erase(points.begin() + index);
    // Moving index 0 of xs 0, 1, 2 by dx = 1.5 leaves 1, 2 after the erase, puts the point at 1.5
    // at index 1, and returns 1.
    return AddPoint(p.x + dx, p.y + dy, 0.0f);
}

int ParameterDistributionConstantCurve::GetPoint(int index, float* outX, float* outY) const {
    if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return -1;
    Put(outX, points[static_cast<std::size_t>(index)].x);
    Put(outY, points[static_cast<std::size_t>(index)].y);
    return 0;
}

void ParameterDistributionConstantCurve::GetPoints(std::vector<PointTriple>& out,
                                                   const std::vector<int>* selection) const {
    if (!selection) {
        // y is repeated as the third value, so a caller reading {x, y0, y1} sees a band of zero
        // width.
        for (const Point& p : points) out.push_back({p.x, p.y, p.y});
        return;
    }
    // Selected indexes outside the range are skipped. Duplicates and the caller's order are kept.
    for (int i : *selection) {
        if (i < 0 || static_cast<std::size_t>(i) >= points.size()) continue;
        const Point& p = points[static_cast<std::size_t>(i)];
        out.push_back({p.x, p.y, p.y});
    }
}

int ParameterDistributionConstantCurve::AddPoints(const std::vector<PointTriple>& list) {
    // AddPoint always inserts, so every entry in the list is counted.
    for (const PointTriple& p : list) AddPoint(p[0], p[1], p[2]);
    return static_cast<int>(list.size());
}

// ---- UniformCurve ----

float ParameterDistributionUniformCurve::Evaluate(float t, float r) const {
    return CurveAt(points, t, [this, r](std::size_t i) {
        // Each point's y0..y1 is blended by the same r before interpolation, so one draw picks the
        // same relative place in the band along the whole curve.
        return ParameterDistributionUniform::Blend(points[i].y0, points[i].y1, r);
    });
}

std::unique_ptr<ParameterDistribution> ParameterDistributionUniformCurve::Clone() const {
    return std::make_unique<ParameterDistributionUniformCurve>(*this);
}

int ParameterDistributionUniformCurve::FindPoint(float x, float y, float tolX, float tolY) const {
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        const Point& p = points[static_cast<std::size_t>(i)];
        if (!(std::fabs(p.x - x) < tolX)) continue;
        // The lower handle is checked first, so a point whose y0 and y1 are both within tolerance
        // returns i, not n + i.
        if (std::fabs(p.y0 - y) < tolY) return i;
        if (std::fabs(p.y1 - y) < tolY) return n + i;
    }
    return -1;
}

int ParameterDistributionUniformCurve::HitTest(float x, float y, float tolA, float tolB, float* outX, float* outY,
                                               float* outY1) const {
    if (points.empty()) return -1;
    const Point& first = points.front();
    const Point& last = points.back();
    // The extension hits when either y0 or y1 is close. It reports both ends of the band at the
    // queried x.
    if (first.x > x && (tolA > std::fabs(first.y0 - y) || tolA > std::fabs(first.y1 - y))) {
        Put(outX, x);
        Put(outY, first.y0);
        Put(outY1, first.y1);
        return 0;
    }
    if (last.x < x && (tolA > std::fabs(last.y0 - y) || tolA > std::fabs(last.y1 - y))) {
        Put(outX, x);
        Put(outY, last.y0);
        Put(outY1, last.y1);
        return 0;
    }
    if (points.size() < 2) return -1;
    // Every lower segment is tried before any upper one, so the lower band wins where the two
    // overlap. A hit on either band interpolates both y0 and y1 at the same u.
    for (int band = 0; band < 2; ++band) {
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Point& a = points[i - 1];
            const Point& b = points[i];
            const float ay = band == 0 ? a.y0 : a.y1;
            const float by = band == 0 ? b.y0 : b.y1;
            float u;
            if (SegmentHit(a.x, ay, b.x, by, x, y, tolA, tolB, &u)) {
                Put(outX, a.x + (b.x - a.x) * u);
                Put(outY, a.y0 + (b.y0 - a.y0) * u);
                Put(outY1, a.y1 + (b.y1 - a.y1) * u);
                return 0;
            }
        }
    }
    return -1;
}

int ParameterDistributionUniformCurve::RemovePoint(int index) {
    const int n = static_cast<int>(points.size());
    // Either handle of a point removes the whole point. With n = 3, index 4 removes point 1.
    if (index >= n && index < 2 * n) index -= n;
    if (index < 0 || index >= n) return -1;
    points.erase(points.begin() + index);
    return 0;
}

int ParameterDistributionUniformCurve::AddPoint(float x, float y0, float y1) {
    const std::size_t at = InsertPosition(points, x);
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), Point{x, y0, y1});
    return static_cast<int>(at);
}

int ParameterDistributionUniformCurve::MovePoint(int index, float dx, float dy) {
    const int n = static_cast<int>(points.size());
    if (index < 0 || index >= 2 * n) return -1;
    const bool upper = index >= n;
    const int i = upper ? index - n : index;
    Point p = points[static_cast<std::size_t>(i)];
    points.erase(points.begin() + i);
    (upper ? p.y1 : p.y0) += dy;
    const int at = AddPoint(p.x + dx, p.y0, p.y1);
    // With n = 3 and xs 0, 1, 2, moving handle 3 (the upper handle of point 0) by dx = 1.5 puts
    // the point at index 1 and returns 4.
    return upper ? at + n : at;  // n is unchanged: one point left and came back
}

int ParameterDistributionUniformCurve::GetPoint(int index, float* outX, float* outY) const {
    const int n = static_cast<int>(points.size());
    if (index < 0 || index >= 2 * n) return -1;
    const bool upper = index >= n;
    const Point& p = points[static_cast<std::size_t>(upper ? index - n : index)];
    Put(outX, p.x);
    Put(outY, upper ? p.y1 : p.y0);
    return 0;
}

void ParameterDistributionUniformCurve::GetPoints(std::vector<PointTriple>& out,
                                                  const std::vector<int>* selection) const {
    const int n = static_cast<int>(points.size());
    if (!selection) {
        for (const Point& p : points) out.push_back({p.x, p.y0, p.y1});
        return;
    }
    std::vector<int> chosen;
    for (int index : *selection) {
        // Either handle selects its point. Indexes below 0 or at 2n and above give no valid i and
        // are dropped.
        const int i = index >= n ? index - n : index;
        if (i >= 0 && i < n) chosen.push_back(i);
    }
    // Sorting and removing duplicates makes a point whose two handles are both selected appear
    // once, and the output follows x order.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (int i : chosen) {
        const Point& p = points[static_cast<std::size_t>(i)];
        out.push_back({p.x, p.y0, p.y1});
    }
}

int ParameterDistributionUniformCurve::AddPoints(const std::vector<PointTriple>& list) {
    for (const PointTriple& p : list) AddPoint(p[0], p[1], p[2]);
    return static_cast<int>(list.size());
}

// ---- serialization ----

namespace {

// Least bytes of one curve point: x and y (and y1 for a band), then END.
constexpr std::size_t kCurvePointBytes = 9;
constexpr std::size_t kBandPointBytes = 13;

}  // namespace

// The base body is only its closing END.
int ParameterDistribution::Serialize(Serializer& s) { return s.Boundary(true); }

int ParameterDistributionConstant::Serialize(Serializer& s) {
    s.Float(value);
    return s.Boundary(true);
}

int ParameterDistributionUniform::Serialize(Serializer& s) {
    s.Float(min);
    s.Float(max);
    return s.Boundary(true);
}

int ParameterDistributionConstantCurve::Serialize(Serializer& s) {
    const std::uint32_t n = s.Count(static_cast<std::uint32_t>(points.size()), kCurvePointBytes);
    // Reading starts from an empty curve and appends points in stream order without sorting, so
    // the x order comes from the data as written.
    if (!s.IsWriting()) points.clear();
    // The loop stops once the serializer has failed, and points read up to then are kept.
    for (std::uint32_t i = 0; i < n && !s.Failed(); ++i) {
        // When writing, the stored point is copied out so that the same Float calls serve both
        // directions.
        Point p = s.IsWriting() ? points[i] : Point{0.0f, 0.0f};
        s.Float(p.x);
        s.Float(p.y);
        s.Boundary(true);
        if (!s.IsWriting()) points.push_back(p);
    }
    return s.Boundary(true);
}

// The band has no END of its own after its last point: the parameter's END follows at once.
int ParameterDistributionUniformCurve::Serialize(Serializer& s) {
    const std::uint32_t n = s.Count(static_cast<std::uint32_t>(points.size()), kBandPointBytes);
    if (!s.IsWriting()) points.clear();
    // With zero points no boundary is passed, and 0 is returned.
    int result = 0;
    for (std::uint32_t i = 0; i < n && !s.Failed(); ++i) {
        Point p = s.IsWriting() ? points[i] : Point{0.0f, 0.0f, 0.0f};
        s.Float(p.x);
        s.Float(p.y0);
        s.Float(p.y1);
        result = s.Boundary(true);
        if (!s.IsWriting()) points.push_back(p);
    }
    return result;
}

int ParameterDistributionConstantString::Serialize(Serializer& s) {
    s.String(text);
    return s.Boundary(true);
}

int ParameterDistributionConstantEnum::Serialize(Serializer& s) {
    if (s.GetVersion() == 0) {
        // The oldest files store the index alone; the enumeration stays unnamed.
        std::string unused;
        // A string slot precedes the index in this format. It is read and thrown away, and written
        // from an empty string.
        s.String(unused);
        s.Int32(index);
        // Because the enumeration name is left empty, ToString and GetNameId return the empty
        // value for such data.
        if (!s.IsWriting()) enumeration = Names::Empty;
        return s.Boundary(true);
    }
    SerializeName(s, enumeration);
    // Newer versions store the value's name instead of its index. Reading resolves the name again,
    // so a name that is found maps to its current position in the enumeration.
    std::string value = s.IsWriting() ? ToString() : std::string();
    s.String(value);
    if (!s.IsWriting()) {
        index = 0;
        const Enumeration* e = FindEnumeration(enumeration);
        // If the read failed or the enumeration is unknown, the index stays 0.
        if (e && !s.Failed()) {
            const int found = e->Find(NameToId(value));
            if (found >= 0) index = found;
        }
    }
    return s.Boundary(true);
}

}  // namespace Particle

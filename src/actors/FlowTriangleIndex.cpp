#include "actors/FlowTriangleIndex.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "actors/Stream.h"

namespace {

// Contains computes b = m11 * dx + m12 * dy, with dx = x - v0.x, and d alike, in float: three roundings
// of at most 2^-24 each, so b is off the exact value by at most about 3 * 2^-24 times |m11 dx| + |m12 dy|,
// plus what the products lose to underflow, less than 2^-149 each. The bounds below are four times the
// first (a fused multiply-add or another order of evaluation only errs less) and over twice the second.
constexpr double kRelativeError = 0x1p-20;
constexpr double kUnderflowError = 0x1p-148;
// b + d <= 1 in float holds for exact sums up to 1 + 2^-24.
constexpr double kSumSlack = 0x1p-24;
// Past this condition number of the matrix (infinity norm) the rounding cannot be bounded as below: the
// points the test accepts need not lie near the triangle at all.
constexpr double kMaxCondition = 0.25 / kRelativeError;
// The margin, in cells, of every cell range: more than the rounding of a position's cell coordinate
// (columns and rows stay below 2^31) and of the crossings of the region's edges with a row.
constexpr double kCellMargin = 0x1p-16;
// Never more cells than this along a side, so that cell coordinates and keys stay small.
constexpr double kMaxCellsAlong = 0x1p30;

enum class EReach { Nowhere, Bounded, Everywhere };

// A triangle of the plane outside which a triangle's containment test cannot pass, and how far its
// corners may be off by their own rounding.
struct TReach {
    std::uint32_t triangle = 0;
    double x[3]{}, y[3]{};
    double error = 0.0;
};

// Where the test of t can pass. With M the matrix (m11 m12; m21 m22) and N its inverse, the test passes
// only when the computed b and d lie in [0, 1], so the exact ones are off [0, 1] by at most
// kRelativeError * |M| * |D| (D = the point less v0). Since |D| <= |N| * max(|b|, |d|), that bounds |D| by
// 1.5 |N| whenever kRelativeError * |M| * |N| <= 1/4; the test then passes only inside the triangle
// b >= -eb, d >= -ed, b + d <= 1 + kSumSlack + eb + ed, eb and ed the bounds of the two roundings.
EReach ReachOf(const TFlowTriangle& t, TReach& reach) {
    const double m11 = t.m11, m12 = t.m12, m21 = t.m21, m22 = t.m22;
    const double x0 = t.v[0].x, y0 = t.v[0].y;
    // A coefficient or a corner that is not finite makes b or d infinite or not a number wherever the test
    // is made, and the test refuses both.
    for (const double value : {m11, m12, m21, m22, x0, y0})
        if (!std::isfinite(value)) return EReach::Nowhere;
    // Products of floats are exact in double; the difference is rounded once.
    const double det = m11 * m22 - m12 * m21;
    // Without an inverse the test passes along a whole line or everywhere (a matrix left all zero).
    if (det == 0.0) return EReach::Everywhere;
    const double n11 = m22 / det, n12 = -m12 / det, n21 = -m21 / det, n22 = m11 / det;
    const double rowB = std::fabs(m11) + std::fabs(m12), rowD = std::fabs(m21) + std::fabs(m22);
    const double normN = std::max(std::fabs(n11) + std::fabs(n12), std::fabs(n21) + std::fabs(n22));
    if (!(std::max(rowB, rowD) * normN <= kMaxCondition)) return EReach::Everywhere;
    const double reachD = 1.5 * normN;
    const double eb = kRelativeError * rowB * reachD + kUnderflowError;
    const double ed = kRelativeError * rowD * reachD + kUnderflowError;
    const double sum = 1.0 + kSumSlack + eb + ed;
    const double bs[3] = {-eb, sum + ed, -eb};
    const double ds[3] = {-ed, -ed, sum + eb};
    for (int k = 0; k < 3; ++k) {
        reach.x[k] = x0 + n11 * bs[k] + n12 * ds[k];
        reach.y[k] = y0 + n21 * bs[k] + n22 * ds[k];
    }
    // A few roundings of each term (the inverse's included), far below this.
    reach.error = 0x1p-48 * (std::fabs(x0) + std::fabs(y0) + 4.0 * normN);
    return EReach::Bounded;
}

struct TCellGrid {
    double originX, originY, side;
    std::int64_t columns, rows;
};

std::int64_t ClampedCell(double at, std::int64_t count) {
    return static_cast<std::int64_t>(std::clamp(std::floor(at), 0.0, static_cast<double>(count - 1)));
}

// The cells of one grid row, first to last, that a triangle's reach takes.
struct TSpan {
    std::uint32_t triangle, row, first, last;
};

// Appends the spans of the reach, row by row, adding their cells to `entries`; false as soon as those pass
// `budget`. Works in cell units.
bool AppendSpans(const TCellGrid& grid, const TReach& reach, std::size_t budget, std::vector<TSpan>& spans,
                 std::size_t& entries) {
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = (reach.x[k] - grid.originX) / grid.side;
        v[k] = (reach.y[k] - grid.originY) / grid.side;
    }
    const double margin = kCellMargin + 2.0 * reach.error / grid.side;
    const auto [bottom, top] = std::minmax({v[0], v[1], v[2]});
    const std::int64_t firstRow = ClampedCell(bottom - margin, grid.rows);
    const std::int64_t lastRow = ClampedCell(top + margin, grid.rows);
    const auto append = [&](std::int64_t row, double left, double right) {
        const std::int64_t first = ClampedCell(left - margin, grid.columns);
        const std::int64_t last = ClampedCell(right + margin, grid.columns);
        spans.push_back({reach.triangle, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(first),
                         static_cast<std::uint32_t>(last)});
        entries += static_cast<std::size_t>(last - first + 1);
        return entries <= budget;
    };
    if (firstRow == lastRow) {
        const auto [left, right] = std::minmax({u[0], u[1], u[2]});
        return append(firstRow, left, right);
    }
    // Each edge's change of u along v, for its crossings of the rows' bounds.
    double slope[3];
    for (int k = 0; k < 3; ++k) {
        const int next = (k + 1) % 3;
        slope[k] = v[k] == v[next] ? 0.0 : (u[next] - u[k]) / (v[next] - v[k]);
    }
    for (std::int64_t r = firstRow; r <= lastRow; ++r) {
        // The reach's columns within the row and its margins: its corners there and its edges' crossings
        // of the row's two bounds.
        const double low = static_cast<double>(r) - margin, high = static_cast<double>(r) + 1.0 + margin;
        double left = std::numeric_limits<double>::infinity(), right = -left;
        const auto take = [&](double at) {
            left = std::min(left, at);
            right = std::max(right, at);
        };
        for (int k = 0; k < 3; ++k) {
            if (v[k] >= low && v[k] <= high) take(u[k]);
            const int next = (k + 1) % 3;
            if (v[k] == v[next]) continue;
            const auto [from, to] = std::minmax(v[k], v[next]);
            for (const double bound : {low, high})
                if (bound >= from && bound <= to) take(u[k] + (bound - v[k]) * slope[k]);
        }
        if (left <= right && !append(r, left, right)) return false;
    }
    return true;
}

}  // namespace

void CFlowTriangleIndex::Clear() {
    triangleCount_ = 0;
    columns_ = rows_ = 0;
    keys_.clear();
    starts_.clear();
    filed_.clear();
    everywhere_.clear();
}

void CFlowTriangleIndex::Build(const std::vector<TFlowTriangle>& triangles) {
    Clear();
    triangleCount_ = triangles.size();
    std::vector<TReach> reaches;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        TReach reach;
        reach.triangle = static_cast<std::uint32_t>(i);
        switch (ReachOf(triangles[i], reach)) {
            case EReach::Nowhere:
                break;
            case EReach::Everywhere:
                everywhere_.push_back(reach.triangle);
                break;
            case EReach::Bounded:
                reaches.push_back(reach);
                break;
        }
    }
    if (reaches.empty()) return;

    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    std::vector<double> extents;
    extents.reserve(reaches.size());
    for (const TReach& reach : reaches) {
        const auto [x0, x1] = std::minmax({reach.x[0], reach.x[1], reach.x[2]});
        const auto [y0, y1] = std::minmax({reach.y[0], reach.y[1], reach.y[2]});
        minX = std::min(minX, x0);
        maxX = std::max(maxX, x1);
        minY = std::min(minY, y0);
        maxY = std::max(maxY, y1);
        extents.push_back(std::max(x1 - x0, y1 - y0));
    }
    const double width = maxX - minX, height = maxY - minY;
    // Cells half as wide as a middling triangle: a triangle is filed in about nine cells and a cell holds
    // about six triangles, wherever they lie and however far apart the stream's parts are (wider cells
    // hold more: twelve at the triangle's width).
    const auto middle = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2);
    std::nth_element(extents.begin(), middle, extents.end());
    double side = std::max({*middle * 0.5, width / kMaxCellsAlong, height / kMaxCellsAlong});
    if (!(side > 0.0) || !std::isfinite(side)) side = 1.0;

    // Triangles far larger than most (slivers along the hull, say) may take many cells each: the cells
    // grow until the filing stays within a few entries per triangle. At the size of the whole field each
    // triangle takes at most four cells, so this ends.
    const std::size_t budget = 16 * reaches.size() + 4096;
    TCellGrid grid{minX, minY, side, 1, 1};
    std::vector<TSpan> spans;
    std::size_t entries = 0;
    for (bool fits = false; !fits; side *= 2.0) {
        grid.side = side;
        grid.columns = static_cast<std::int64_t>(std::floor(width / side)) + 1;
        grid.rows = static_cast<std::int64_t>(std::floor(height / side)) + 1;
        spans.clear();
        entries = 0;
        fits = std::all_of(reaches.begin(), reaches.end(),
                           [&](const TReach& reach) { return AppendSpans(grid, reach, budget, spans, entries); });
    }
    originX_ = grid.originX;
    originY_ = grid.originY;
    side_ = grid.side;
    columns_ = grid.columns;
    rows_ = grid.rows;
    const auto cells = static_cast<std::uint64_t>(columns_) * static_cast<std::uint64_t>(rows_);
    const auto keyOf = [&](const TSpan& span, std::uint32_t x) {
        return static_cast<std::uint64_t>(span.row) * static_cast<std::uint64_t>(columns_) + x;
    };
    filed_.resize(entries);
    if (cells <= 8 * static_cast<std::uint64_t>(entries) + 4096) {
        // A field that fills much of its rectangle: a start for every cell, filled by counting. The spans
        // come in list order, so each cell's triangles ascend.
        starts_.assign(static_cast<std::size_t>(cells) + 1, 0);
        for (const TSpan& span : spans)
            for (std::uint32_t x = span.first; x <= span.last; ++x) ++starts_[keyOf(span, x) + 1];
        for (std::size_t k = 1; k < starts_.size(); ++k) starts_[k] += starts_[k - 1];
        for (const TSpan& span : spans)
            for (std::uint32_t x = span.first; x <= span.last; ++x) filed_[starts_[keyOf(span, x)]++] = span.triangle;
        // Each start now stands where the next cell's stood.
        for (std::size_t k = starts_.size() - 1; k > 0; --k) starts_[k] = starts_[k - 1];
        starts_[0] = 0;
        return;
    }
    // A field whose parts lie far apart in their rectangle: only the occupied cells, by key.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> filing;
    filing.reserve(entries);
    for (const TSpan& span : spans)
        for (std::uint32_t x = span.first; x <= span.last; ++x) filing.emplace_back(keyOf(span, x), span.triangle);
    std::sort(filing.begin(), filing.end());
    for (std::size_t i = 0; i < filing.size(); ++i) {
        const auto [key, triangle] = filing[i];
        if (keys_.empty() || keys_.back() != key) {
            keys_.push_back(key);
            starts_.push_back(static_cast<std::uint32_t>(i));
        }
        filed_[i] = triangle;
    }
    starts_.push_back(static_cast<std::uint32_t>(filing.size()));
}

void CFlowTriangleIndex::Candidates(float x, float y, std::vector<std::uint32_t>& out) const {
    out.clear();
    const std::uint32_t* first = nullptr;
    const std::uint32_t* last = nullptr;
    if (!filed_.empty()) {
        const double u = (static_cast<double>(x) - originX_) / side_;
        const double v = (static_cast<double>(y) - originY_) / side_;
        // A cell beyond the grid's rim holds nothing; the cells at the rim take what rounding puts just
        // outside (no comparison holds for a position that is not a number).
        const bool inside =
            u >= -1.0 && u < static_cast<double>(columns_) + 1.0 && v >= -1.0 && v < static_cast<double>(rows_) + 1.0;
        if (inside) {
            const auto key = static_cast<std::uint64_t>(ClampedCell(v, rows_) * columns_ + ClampedCell(u, columns_));
            std::size_t cell = key;
            if (!keys_.empty()) {
                const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
                cell = it != keys_.end() && *it == key ? static_cast<std::size_t>(it - keys_.begin()) : keys_.size();
            }
            if (cell + 1 < starts_.size()) {
                first = filed_.data() + starts_[cell];
                last = filed_.data() + starts_[cell + 1];
            }
        }
    }
    if (everywhere_.empty()) {
        out.assign(first, last);
        return;
    }
    std::merge(first, last, everywhere_.begin(), everywhere_.end(), std::back_inserter(out));
}

// Writes the seed files of the polygon_decompose fuzz target into the folder given on the command line:
// outlines with and without holes, on the small grid and in raw floats (the input is described in
// fuzz/polygon_decompose.cpp).

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "writers/SeedFile.h"

using namespace skerrow::writers;

namespace {

using Polygon = std::vector<std::pair<float, float>>;

// Appends the float's bits low byte first. For example, 1.0f (bits 0x3F800000) becomes 00 00 80
// 3F.
void PutF32(std::vector<std::uint8_t>& out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Grid polygons give their coordinates in half units, which must fit a signed byte.
std::vector<std::uint8_t> Seed(float threshold, const std::vector<Polygon>& polygons, bool raw) {
    // The layout is the threshold as a float, then one byte for the polygon count. Each polygon
    // follows as a count byte and then its points. A count above 255 would wrap, since only the
    // low byte is kept.
    std::vector<std::uint8_t> out;
    PutF32(out, threshold);
    out.push_back(static_cast<std::uint8_t>(polygons.size()));
    for (const Polygon& polygon : polygons) {
        // The low seven bits hold the point count and 0x80 marks raw floats. Every polygon here
        // has at most 10 points, so the count never reaches the flag bit.
        out.push_back(static_cast<std::uint8_t>(polygon.size() | (raw ? 0x80 : 0)));
        for (const auto& [x, y] : polygon) {
            if (raw) {
                PutF32(out, x);
                PutF32(out, y);
            } else {
                // Grid points are doubled and rounded to a signed byte, so the range is -64 to
                // 63.5 units. For example, x = 30 becomes 60 and y = -6 becomes -12.
                out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(x * 2))));
                out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(y * 2))));
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: polygon_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The square's corners run counter-clockwise.
    const Polygon square = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    // The hole's corners run clockwise, the opposite turn to the square.
    const Polygon hole = {{2, 2}, {2, 6}, {6, 6}, {6, 2}};
    // The corner at (4, 2) points into the shape, making one reflex vertex.
    const Polygon notch = {{0, 0}, {8, 0}, {8, 8}, {4, 2}, {0, 8}};
    // Two V-shaped notches reach down to y = 1 from the top edge at y = 6.
    const Polygon comb = {{0, 0}, {12, 0}, {12, 6}, {10, 6}, {9, 1}, {8, 6}, {6, 6}, {5, 1}, {4, 6}, {0, 6}};

    bool ok = Save(folder, "square_with_hole", Seed(0.1f, {square, hole}, false));
    ok = Save(folder, "notch", Seed(0.5f, {notch}, false)) && ok;
    // An outer rectangle with two holes: a square and a triangle. Its 30 x 10 size is 60 x 20 in
    // half units, which still fits a byte.
    ok =
        Save(folder, "comb_two_holes",
             Seed(0.1f,
                  {{{0, 0}, {30, 0}, {30, 10}, {0, 10}}, {{2, 2}, {2, 8}, {8, 8}, {8, 2}}, {{20, 2}, {20, 8}, {28, 8}}},
                  false)) &&
        ok;
    ok = Save(folder, "comb", Seed(0.0f, {comb}, false)) && ok;
    ok = Save(folder, "collinear_and_repeated",
              Seed(0.0f, {{{0, 0}, {2, 0}, {2, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}}}, false)) &&
         ok;
    // Edges cross each other, and points reach y = -6 and y = 14, outside the other points' box.
    ok = Save(folder, "self_crossing", Seed(0.0f, {{{0, 0}, {8, 8}, {8, 0}, {0, 8}, {4, -6}, {4, 14}}}, false)) && ok;
    // The second polygon has a count byte of 0 and no points.
    ok = Save(folder, "empty_hole", Seed(0.0f, {square, {}}, false)) && ok;
    // The smallest case: one triangle with three points.
    ok = Save(folder, "self_test_triangle", Seed(0.0f, {{{0, 0}, {1, 1}, {1, 0}}}, false)) && ok;
    // The raw floats include NaN coordinates, and the second polygon has only two points.
    ok =
        Save(folder, "raw_nan", Seed(0.0f, {{{0, 0}, {4, 0}, {nan, 4}, {2, 1}, {0, 4}}, {{1, 1}, {nan, nan}}}, true)) &&
        ok;
    // Rounding beside a point 1e15 away once put hull points beyond the hull's own edges.
    ok = Save(folder, "raw_rounding",
              Seed(0.0f,
                   {{{-0.00572917f, -0.00572917f},
                     {-0.00572917f, -0.00572917f},
                     {-2.25192e15f, 784},
                     {-0.00572911f, -0.00572917f},
                     {-0.00220846f, 1.47294e-33f},
                     {0, 0}}},
                   true)) &&
         ok;
    // A NaN threshold, with coordinates near the float maximum of about 3.4e38.
    ok = Save(folder, "raw_huge", Seed(nan, {{{-3e38f, -3e38f}, {3e38f, -3e38f}, {0, -1}, {0, 3e38f}}}, true)) && ok;
    // Every seed is still attempted after a failure, because each Save runs before the && with ok.
    if (!ok) {
        std::fprintf(stderr, "polygon_seeds: could not write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}

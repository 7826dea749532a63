// Debug drawing of the application: circles and points with outlined labels, the frame-rate display and
// the debug rectangle.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/App.h"
#include "render/BitmapFont.h"
#include "render/RenderCommand.h"
#include "scene/EngInterface.h"

namespace {

// Orders values for qsort with NaN after every number and two NaNs equal, so a NaN sample cannot
// disturb the ordering. For example, NaN, 3, 1 sorts to 1, 3, NaN.
template <class T>
int CompareAscending(const void* a, const void* b) {
    const T x = *static_cast<const T*>(a);
    const T y = *static_cast<const T*>(b);
    const bool xNumber = !std::isnan(x);
    const bool yNumber = !std::isnan(y);
    if (!xNumber || !yNumber) return xNumber ? -1 : (yNumber ? 1 : 0);
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

int CompareFloats(const void* a, const void* b) { return CompareAscending<float>(a, b); }

int CompareDoubles(const void* a, const void* b) { return CompareAscending<double>(a, b); }

void CApp::DrawDebugLabel(const D3DXVECTOR3& point, const std::string& label, std::uint32_t colour) {
    CBitmapFont* font = FontAt(0);
    if (label.empty() || font == nullptr) return;
    float width = 0.0f;
    float height = 0.0f;
    MeasureText(label.c_str(), font->glyphTable, &width, &height);
    // Half the measured width, truncated, so the label is centred on the point. A label 41 pixels
    // wide starts 20 pixels to its left.
    const std::int32_t h = static_cast<std::int32_t>(width * 0.5f);
    // Four black copies around the label outline it; the colour's alpha stays.
    const D3DCOLOR outline = colour & 0xFF000000u;
    // The label is the script's text: it goes in as an argument, never as the format.
    PrintText3D(font, point, -h, -11, outline, "%s", label.c_str());
    // The four outline copies sit one pixel above, below, left and right of the final position,
    // which is (-h, -10).
    PrintText3D(font, point, -h, -9, outline, "%s", label.c_str());
    PrintText3D(font, point, -h - 1, -10, outline, "%s", label.c_str());
    PrintText3D(font, point, 1 - h, -10, outline, "%s", label.c_str());
    PrintText3D(font, point, -h, -10, colour, "%s", label.c_str());
}

void CApp::RenderCircle(float x, float y, float z, const std::string& label, float radius, std::int32_t colour) {
    const float centre[2] = {x, y};
    const D3DCOLOR argb = static_cast<D3DCOLOR>(colour);
    DrawDebugCircle(centre, radius, argb, z);
    DrawDebugLabel(D3DXVECTOR3(x, y, z), label, argb);
}

void CApp::RenderPoint(float x, float y, float z, const std::string& label, float size, std::int32_t colour) {
    const float point[3] = {x, y, z};
    const D3DCOLOR argb = static_cast<D3DCOLOR>(colour);
    const D3DCOLOR outline = argb & 0xFF000000u;
    // The two black points, one pixel larger and one smaller, go down first. The coloured point is
    // drawn last, so it lies on top of its outline.
    DrawDebugPoint3D(point, size + 1.0f, outline);
    DrawDebugPoint3D(point, size - 1.0f, outline);
    DrawDebugPoint3D(point, size, argb);
    DrawDebugLabel(D3DXVECTOR3(x, y, z), label, argb);
}

void CApp::DrawFrameRate(std::int32_t flag) {
    // Samples go into a ring of kFrameRates entries. frameRateCount grows until the ring is full,
    // so early frames take the median of fewer samples.
    frameRates[static_cast<std::size_t>(frameRateIndex)] = static_cast<float>(1.0 / ei.realTimeDelta);
    if (frameRateCount < kFrameRates) ++frameRateCount;
    frameRateIndex = (frameRateIndex + 1) % kFrameRates;

    std::array<float, kFrameRates> sorted{};
    std::copy_n(frameRates.begin(), frameRateCount, sorted.begin());
    std::qsort(sorted.data(), static_cast<std::size_t>(frameRateCount), sizeof(float), CompareFloats);
    // The median is the sorted sample at count / 2. With samples 30, 40, 50 and 60 that is index
    // 2: 50 fps, or 20 ms.
    const float median = sorted[static_cast<std::size_t>(frameRateCount / 2)];

    // Samples are still collected and frameRate still updated while the display is switched off.
    if (CBitmapFont* font = FontAt(0); font != nullptr && showFrameRate != 0) {
        // Flag 0 adds a line giving the lowest and highest samples in the ring.
        if (flag == 0)
            PrintText(font, 0, 160, 0xFFFFFFFFu, "%06.02f  -  %06.02f  ( %06.02f fps = %03.02f ms)",
                      static_cast<double>(sorted[0]),
                      static_cast<double>(sorted[static_cast<std::size_t>(frameRateCount - 1)]),
                      static_cast<double>(median), 1000.0 / static_cast<double>(median));
        PrintText(font, ei.screenWidth - 120, 80, 0xFFFFFFFFu, "fps: %06.02f\n(%.2f ms)", static_cast<double>(median),
                  1000.0 / static_cast<double>(median));
    }
    frameRate = median;
}

void CApp::DrawDebugRectangle(std::uint32_t colour, double left, double top, double right, double bottom) {
    // The top alpha bit is forced on, so alpha is always at least 0x80 and the rectangle is never
    // fully transparent.
    PushRenderCommand(std::make_unique<CColoredRectangleRenderCommand>(
        colour | 0x80000000u, static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
        static_cast<float>(bottom)));
}

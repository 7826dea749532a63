#pragma once

// The screen as a test sees it: a main camera whose matrices are the identity (a world point is its own
// projected point, and a negative z lies behind the camera), a screen size, and the render commands
// queued meanwhile, kept for the test to read. Everything is put back when the object dies.

#include <memory>
#include <vector>

#include "render/RenderCommand.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"

namespace skerrow::test {

class ScreenCapture final : public IRenderCommandSink {
public:
    ScreenCapture(std::int32_t width, std::int32_t height)
        : previousSink_(SetRenderCommandSink(this)),
          previousCamera_(ei.mainCamera),
          previousWidth_(ei.screenWidth),
          previousHeight_(ei.screenHeight) {
        D3DXMatrixIdentity(&camera.viewProj);
        D3DXMatrixIdentity(&camera.view);
        ei.mainCamera = &camera;
        ei.screenWidth = width;
        ei.screenHeight = height;
    }
    ~ScreenCapture() {
        SetRenderCommandSink(previousSink_);
        ei.mainCamera = previousCamera_;
        ei.screenWidth = previousWidth_;
        ei.screenHeight = previousHeight_;
    }
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    void Push(std::unique_ptr<CRenderCommand> command) override { commands.push_back(std::move(command)); }

    // The captured commands of type T, in queue order.
    template <class T>
    std::vector<const T*> Of() const {
        std::vector<const T*> found;
        for (const auto& command : commands)
            if (const auto* typed = dynamic_cast<const T*>(command.get())) found.push_back(typed);
        return found;
    }

    CCamera camera;
    std::vector<std::unique_ptr<CRenderCommand>> commands;

private:
    IRenderCommandSink* previousSink_;
    CCamera* previousCamera_;
    std::int32_t previousWidth_;
    std::int32_t previousHeight_;
};

}  // namespace skerrow::test

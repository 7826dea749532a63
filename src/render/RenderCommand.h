#pragma once

// Render commands: small heap objects that carry copies of what they draw and do the device work in
// Execute, on the thread that draws. A command is executed once and deleted by whoever took it from the
// queue (it travels as a std::unique_ptr); nothing refers to it afterwards.
//
// A frame queues dozens of commands on the main thread and the thread that draws deletes them, so
// commands take their memory from blocks kept for reuse (operator new below) rather than from the heap
// each time: once the program runs, queuing a frame allocates nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d3d/D3D9.h"

class CBitmapFont;
class CCamera;
struct TFrameRecord;

class CRenderCommand {
public:
    virtual ~CRenderCommand() = default;
    // Blocks of up to kKeptCommandSize bytes come from the kept blocks of their size class and go back to
    // them (at most kKeptBlocksPerSize each); larger commands use the heap. Any thread may make or delete
    // a command. The virtual destructor hands delete the size of the whole command.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    static constexpr std::size_t kKeptCommandSize = 2048;
    static constexpr std::size_t kKeptBlocksPerSize = 256;
    virtual void Execute() = 0;
    // Set only by the command that ends a frame; the queue counts them.
    bool frameEnd = false;
};

// Storage for a list a command carries: a command takes a list that an earlier command of its kind gave
// back, empty but with its capacity, and gives its own back when it goes, so that a frame's list of the
// same length as the last allocates nothing. Up to Kept lists of each type are kept (the frames in
// flight); any thread may take or give one. List is a std::vector or a std::basic_string.
template <class T, class List = std::vector<T>, std::size_t Kept = 4>
class CKeptLists {
public:
    static constexpr std::size_t kKeptLists = Kept;

    // An empty list: of those kept, the last given that holds `atLeast` elements without growing, else the
    // last given (a frame's lists of many lengths then find their sizes again).
    static List Take(std::size_t atLeast = 0) {
        Lists& kept = Instance();
        std::lock_guard lock(kept.mutex);
        if (kept.lists.empty()) return {};
        auto pick = kept.lists.end() - 1;
        for (auto it = kept.lists.end(); it != kept.lists.begin();) {
            --it;
            if (it->capacity() >= atLeast) {
                pick = it;
                break;
            }
        }
        List list = std::move(*pick);
        if (pick != kept.lists.end() - 1) *pick = std::move(kept.lists.back());
        kept.lists.pop_back();
        return list;
    }

    static void Give(List&& list) noexcept {
        // A list without storage of its own (an empty vector, a short string held in place) is not worth
        // keeping.
        if (list.capacity() <= List().capacity()) return;
        list.clear();
        Lists& kept = Instance();
        std::lock_guard lock(kept.mutex);
        // The holder was reserved when first made: keeping a list never allocates.
        if (kept.lists.size() < kKeptLists) kept.lists.push_back(std::move(list));
    }

private:
    struct Lists {
        Lists() { lists.reserve(kKeptLists); }
        std::mutex mutex;
        std::vector<List> lists;
    };
    // Never destroyed: a command deleted during the process's exit still finds it.
    static Lists& Instance() {
        static Lists& kept = *new Lists();
        return kept;
    }
};

// The texts of the text commands: a menu page queues dozens a frame, and two frames may be in flight.
using CKeptTexts = CKeptLists<char, std::string, 256>;
using CKeptWideTexts = CKeptLists<char16_t, std::u16string, 256>;

// Where PushRenderCommand sends commands. The application frame installs its threaded queue; without
// one every command is executed and deleted at once on the calling thread.
class IRenderCommandSink {
public:
    virtual void Push(std::unique_ptr<CRenderCommand> command) = 0;

protected:
    ~IRenderCommandSink() = default;
};

// Installs a sink (null: execute at once); returns the previous one.
IRenderCommandSink* SetRenderCommandSink(IRenderCommandSink* sink);
// The installed sink, or null when commands execute at once.
IRenderCommandSink* GetRenderCommandSink();
void PushRenderCommand(std::unique_ptr<CRenderCommand> command);

// A frame view record of the camera, holding one pool reference on it.
TFrameRecord* NewFrameViewRecord(CCamera* camera, std::uint32_t frameNumber);
// Gives back the record's camera reference and frees it (ei's, when it is the one given, is cleared).
void DeleteFrameViewRecord(TFrameRecord* record);

class CSetTimeCommand : public CRenderCommand {
public:
    CSetTimeCommand(double gameTime, double gameTimeStep) : time(gameTime), step(gameTimeStep) {}
    void Execute() override;
    double time;
    double step;
};

class CBeginSceneCommand : public CRenderCommand {
public:
    void Execute() override;
};

class CEndSceneCommand : public CRenderCommand {
public:
    void Execute() override;
};

// Presents, frees the frame view record and unbinds textures, indices, stream 0 and shaders.
class CPresentRenderCommand : public CRenderCommand {
public:
    CPresentRenderCommand() { frameEnd = true; }
    // A command deleted without executing frees the record ei still holds.
    ~CPresentRenderCommand() override;
    void Execute() override;
};

// The text commands give their text back to CKeptTexts or CKeptWideTexts when they go, drawn or not.
class CTextRenderCommand : public CRenderCommand {
public:
    CTextRenderCommand(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t flags,
                       std::string text, float r, float g, float b, float a, CBitmapFont* font);
    ~CTextRenderCommand() override;
    void Execute() override;
    std::int32_t x, y, width, height, flags;
    std::string text;
    float r, g, b, a;
    CBitmapFont* font;
};

class CWTextRenderCommand : public CRenderCommand {
public:
    CWTextRenderCommand(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::u16string text,
                        std::int32_t flags, float r, float g, float b, float a, CBitmapFont* font);
    ~CWTextRenderCommand() override;
    void Execute() override;
    std::int32_t x, y, width, height;
    std::u16string text;
    std::int32_t flags;
    float r, g, b, a;
    CBitmapFont* font;
};

class CStartEventRenderCommand : public CRenderCommand {
public:
    explicit CStartEventRenderCommand(std::string eventName) : name(std::move(eventName)) {}
    void Execute() override {}
    std::string name;
};

class CEndEventRenderCommand : public CRenderCommand {
public:
    void Execute() override {}
};

class CColoredRectangleRenderCommand : public CRenderCommand {
public:
    CColoredRectangleRenderCommand(D3DCOLOR colour, float x, float y, float width, float height)
        : colour(colour), x(x), y(y), width(width), height(height) {}
    void Execute() override;
    D3DCOLOR colour;
    float x, y, width, height;
};

class C2DWireframeRectRenderCommand : public CRenderCommand {
public:
    C2DWireframeRectRenderCommand(float x, float y, float width, float height)
        : x(x), y(y), width(width), height(height) {}
    void Execute() override;
    D3DCOLOR colour = 0x80FFFFFFu;
    float x, y, width, height;
};

class CPointRenderCommand : public CRenderCommand {
public:
    CPointRenderCommand(float x, float y, float depth, float size, D3DCOLOR colour)
        : x(x), y(y), depth(depth), size(size), colour(colour) {}
    void Execute() override;
    float x, y, depth, size;
    D3DCOLOR colour;
};

class CCircleRenderCommand : public CRenderCommand {
public:
    CCircleRenderCommand(float x, float y, float z, float radius, D3DCOLOR colour)
        : x(x), y(y), z(z), radius(radius), colour(colour) {}
    void Execute() override;
    float x, y, z, radius;
    D3DCOLOR colour;
};

// 32 bytes in the original record layout.
struct TLineRecord {
    float start[3];
    float end[3];
    D3DCOLOR startColour;
    D3DCOLOR endColour;
};

class CLineListRenderCommand : public CRenderCommand {
public:
    void Execute() override;
    std::vector<TLineRecord> lines;
};

// Builders that queue one command each.
void DrawDebugCircle(const float* centre, float radius, D3DCOLOR colour, float z);
// Projects a world point through the view-projection of ei's main camera; nothing when its depth lies
// outside 0..1.
void DrawDebugPoint3D(const float* point, float size, D3DCOLOR colour);
void DrawDebugPoint3DAt(D3DCOLOR colour, float x, float y, float z, float size);
void DrawDebugPoint2D(float x, float y, float size, D3DCOLOR colour);

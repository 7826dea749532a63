#include "platform/windows/ComPtr.h"
#include "platform/windows/IUnknown.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct IWidget : IUnknown {
    virtual int Value() = 0;
};

// Counts the widgets alive, so a test sees exactly when the last reference goes.
int gAlive = 0;

class Widget final : public RefCounted<IWidget> {
public:
    explicit Widget(int value) : value_(value) { ++gAlive; }
    int Value() override { return value_; }

private:
    ~Widget() override { --gAlive; }
    int value_;
};

// A creator in the manner of the device's Create calls: hands back a new reference.
HRESULT MakeWidget(int value, IWidget** out) {
    *out = new Widget(value);
    return S_OK;
}

TEST(RefCounted, CountsAnswersIUnknownAndDiesOnTheLastRelease) {
    gAlive = 0;
    auto* widget = new Widget(3);
    EXPECT_EQ(widget->RefCount(), 1u);
    EXPECT_EQ(widget->AddRef(), 2u);

    void* unknown = nullptr;
    EXPECT_EQ(widget->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(widget));
    EXPECT_EQ(widget->RefCount(), 3u);
    const IID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    void* none = widget;
    EXPECT_EQ(widget->QueryInterface(other, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(widget->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    EXPECT_EQ(widget->Release(), 2u);
    EXPECT_EQ(widget->Release(), 1u);
    EXPECT_EQ(gAlive, 1);
    EXPECT_EQ(widget->Release(), 0u);
    EXPECT_EQ(gAlive, 0);
}

// An object whose last release does more than delete itself: the hook runs once, at zero.
TEST(RefCounted, LastReleasedRunsOnceAtZero) {
    struct Hooked final : RefCounted<IUnknown> {
        int* calls;
        explicit Hooked(int* c) : calls(c) {}
        void LastReleased() override {
            ++*calls;
            delete this;
        }
    };
    int calls = 0;
    auto* hooked = new Hooked(&calls);
    hooked->AddRef();
    hooked->Release();
    EXPECT_EQ(calls, 0);
    hooked->Release();
    EXPECT_EQ(calls, 1);
}

TEST(ComPtr, HoldsOneReferenceThroughCopyMoveAndAssignment) {
    gAlive = 0;
    {
        ComPtr<IWidget> a;
        EXPECT_FALSE(a);
        ASSERT_EQ(MakeWidget(7, a.ReleaseAndGetAddressOf()), S_OK);  // out-parameter adopts
        auto* raw = static_cast<Widget*>(a.Get());
        EXPECT_EQ(raw->RefCount(), 1u);
        EXPECT_EQ(a->Value(), 7);

        ComPtr<IWidget> b = a;  // copy AddRefs
        EXPECT_EQ(raw->RefCount(), 2u);
        ComPtr<IWidget> c = std::move(b);  // move transfers
        EXPECT_EQ(raw->RefCount(), 2u);
        EXPECT_FALSE(b);
        EXPECT_TRUE(c == a);

        ComPtr<IWidget>& alias = c;
        c = alias;  // assigning a holder to itself keeps the object
        EXPECT_EQ(raw->RefCount(), 2u);
        c = nullptr;
        EXPECT_EQ(raw->RefCount(), 1u);

        ComPtr<IWidget> shared = ComPtr<IWidget>::Retain(raw);
        EXPECT_EQ(raw->RefCount(), 2u);
        IWidget* handed = shared.Detach();  // the caller now owns that reference
        EXPECT_FALSE(shared);
        EXPECT_EQ(raw->RefCount(), 2u);
        handed->Release();

        // Out-parameter reuse releases the old object first.
        ASSERT_EQ(MakeWidget(8, a.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(gAlive, 1);
        EXPECT_EQ(a->Value(), 8);

        a.Attach(new Widget(9));  // adopts, releases the old
        EXPECT_EQ(gAlive, 1);
        ComPtr<IUnknown> base = a;  // to a base interface: shares the reference
        EXPECT_EQ(static_cast<Widget*>(a.Get())->RefCount(), 2u);
        a.Reset();
        EXPECT_EQ(gAlive, 1);
    }
    EXPECT_EQ(gAlive, 0);
}

}  // namespace

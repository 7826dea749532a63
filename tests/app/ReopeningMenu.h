#pragma once

// A menu that opens another menu as it is destroyed, as a script's OnDestroy may: the new menu joins the
// application's list while the list is being walked or emptied.

#include "gui/GuiHost.h"
#include "gui/GuiMenu.h"

namespace skerrow::test {

class ReopeningMenu : public CGuiMenu {
public:
    // `host` lists the menu this one opens; each menu counts its own destruction in `destroyed`.
    ReopeningMenu(IGuiHost& host, int& destroyed) : host_(host), destroyed_(destroyed) {}
    ~ReopeningMenu() override {
        ++destroyed_;
        opened = new CountedMenu(destroyed_);
        host_.AddMenu(opened);
    }

    struct CountedMenu : CGuiMenu {
        explicit CountedMenu(int& destroyed) : destroyed_(destroyed) {}
        ~CountedMenu() override { destroyed_ += 100; }
        int& destroyed_;
    };
    // The menu the destructor opened (valid while the list holds it).
    static inline CGuiMenu* opened = nullptr;

private:
    IGuiHost& host_;
    int& destroyed_;
};

}  // namespace skerrow::test

#include "gui/GuiMenu.h"

#include <algorithm>
#include <utility>

std::int32_t CGuiMenu::nextMenuID = 0;
std::int32_t CGuiMenu::nextCreationIndex = 0;

CGuiMenu::CGuiMenu(std::string scriptFileName)
    : menuID(nextMenuID++), scriptName(std::move(scriptFileName)), creationIndex(nextCreationIndex++) {
    menu = this;
}

CGuiMenu::~CGuiMenu() {
    focusedObject = nullptr;
    DestroyChildren();
}

void CGuiMenu::ForgetElement(const CGuiObject* element) {
    if (focusedObject == element) focusedObject = nullptr;
    std::erase(focusableLeaves, element);
}

void CGuiMenu::CollectFocusableLeaves() {
    focusableLeaves.clear();
    CollectFocusableLeaves(this);
}

void CGuiMenu::CollectFocusableLeaves(CGuiObject* element) {
    if (!element->children.empty()) {
        for (const auto& child : element->children) CollectFocusableLeaves(child.get());
        return;
    }
    if (element->canGetFocus) focusableLeaves.push_back(element);
}

/*
 * Checks that an object answers whether its script has a named function, matching letter case
 * loosely and answering false while it has no script.
 */
#include "ossel/ScriptableClass.h"

#include <gtest/gtest.h>

#include "BindingFixture.h"
#include "ossel/Script.h"

namespace {

class CHandlerObject : public CScriptableClassWithScript {};

TEST(ScriptableClassTest, ScriptFuncExistsIgnoresLetterCaseAndNeedsAScript) {
    bindtest::EnsureRegistered();
    CHandlerObject object;
    EXPECT_FALSE(object.ScriptFuncExists("OnKilled"));  // no script: false, not a crash

    ossel::CScript script;
    script.AddFunction("OnKilled", ossel::CTypes::Void);
    object.SetScript(&script);
    EXPECT_TRUE(object.ScriptFuncExists("OnKilled"));
    EXPECT_TRUE(object.ScriptFuncExists("onkilled"));
    EXPECT_FALSE(object.ScriptFuncExists("OnKill"));
    // Clears the pointer before the local script, which is destroyed before the object, goes away.
    object.SetScript(nullptr);
}

}  // namespace

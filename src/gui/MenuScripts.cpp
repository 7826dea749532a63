/*
 * Serves compiled menu scripts from a map keyed by lower-cased name, and loads and compiles a file
 * only on its first request. The map's deleter frees each script through ossel::DeleteScript.
 */
#include "gui/MenuScripts.h"

#include "core/Exceptions.h"
#include "core/StringUtils.h"
#include "ossel/Compiler.h"
#include "ossel/Script.h"
#include "ossel/ScriptLoader.h"

void CMenuScriptCache::TDeleter::operator()(ossel::CScript* script) const { ossel::DeleteScript(script); }

CMenuScriptCache::~CMenuScriptCache() = default;

ossel::CScript* CMenuScriptCache::Get(const std::string& name) {
    // Only the key is lower-cased; the load still uses the name as given.
    const std::string key = ToLowerCopy(name);
    if (auto it = scripts_.find(key); it != scripts_.end()) return it->second.get();
    std::string source;
    if (!ossel::LoadScriptSource(loader_, name, source)) throw CRuntimeError("Nepodarilo sa naloadovat script " + name);
    ossel::CScript* script = ossel::CompileScript(name, source);
    scripts_.emplace(key, std::unique_ptr<ossel::CScript, TDeleter>(script));
    return script;
}

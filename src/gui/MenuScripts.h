#pragma once

// The menu scripts of the application's own loader (used while no game object exists): each file is read
// from the directory loader's file table and compiled once, kept under its lower-cased name. Names are
// looked up in the file table only, so no script name reaches a file outside the data folders.

#include <memory>
#include <string>
#include <unordered_map>

class CDirLoader;

namespace ossel {
class CScript;
}

class CMenuScriptCache {
public:
    explicit CMenuScriptCache(CDirLoader& loader) : loader_(loader) {}
    ~CMenuScriptCache();
    CMenuScriptCache(const CMenuScriptCache&) = delete;
    CMenuScriptCache& operator=(const CMenuScriptCache&) = delete;

    // The compiled script of that file name. A file the table does not hold throws CRuntimeError
    // "Nepodarilo sa naloadovat script " + name; compile errors pass through.
    ossel::CScript* Get(const std::string& name);

private:
    struct TDeleter {
        void operator()(ossel::CScript* script) const;
    };
    CDirLoader& loader_;
    std::unordered_map<std::string, std::unique_ptr<ossel::CScript, TDeleter>> scripts_;
};

#pragma once

namespace ossel {

// The object a script runs for (a game object, a menu), told by the machine at the start and the end of
// every run of one of the script's functions. It holds itself from the first to the last of them: an end
// asked meanwhile (by the script, or by anything it calls) is carried out when the outermost run returns,
// in EndOfRun, which therefore throws nothing (script errors it meets are deferred).
class CScriptOwner {
public:
    virtual void StartOfRun() = 0;
    virtual void EndOfRun() noexcept = 0;

protected:
    ~CScriptOwner() = default;
};

}  // namespace ossel

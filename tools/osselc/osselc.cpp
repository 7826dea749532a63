// osselc run FILE [FUNCTION] | check FILE | dis FILE, with the options
//   --base BASEFILE  compile FILE on top of the script BASEFILE
//   --repeat N       run FUNCTION N times, collecting pool strings between the runs (benchmarks)
//   --executable     with dis: mark the instructions that start a superinstruction
//
// Compiles FILE against the registered script classes (every global of the math, vector and array
// classes gets an object), then runs FUNCTION (default "main") without arguments and prints its
// result, only checks that it compiles, or prints its disassembly. A script error prints its text on
// standard error and exits with status 1.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ossel/CPPExports.h"
#include "ossel/Collector.h"
#include "ossel/Compiler.h"
#include "ossel/Disassembler.h"
#include "ossel/HostCalls.h"
#include "ossel/RegisterClasses.h"
#include "ossel/ScriptMath.h"
#include "ossel/ScriptVector.h"
#include "ossel/ScriptableClass.h"
#include "ossel/StringObject.h"
#include "ossel/TypeObject.h"
#include "ossel/ValueArrays.h"
#include "ossel/VirtualMachine.h"

namespace {

int Usage() {
    std::fputs(
        "usage: osselc run FILE [FUNCTION] [--base BASEFILE] [--repeat N]\n"
        "       osselc check FILE [--base BASEFILE]\n"
        "       osselc dis FILE [--base BASEFILE] [--executable]\n",
        stderr);
    return 2;
}

// A script file's text, mapped where the file system keeps it instead of copied into fresh memory:
// compile times of large scripts are measured with this tool. Files that cannot be mapped (a pipe,
// an empty file) are read.
class SourceFile {
public:
    SourceFile() = default;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile() {
        if (mapped_) munmap(mapped_, size_);
    }

    bool Open(const std::string& file) {
        int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "osselc: cannot read %s\n", file.c_str());
            return false;
        }
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            size_ = static_cast<std::size_t>(info.st_size);
            void* at = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (at != MAP_FAILED) {
                mapped_ = at;
                close(fd);
                return true;
            }
        }
        char chunk[65536];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0) text_.append(chunk, static_cast<std::size_t>(n));
        close(fd);
        if (n < 0) {
            std::fprintf(stderr, "osselc: cannot read %s\n", file.c_str());
            return false;
        }
        return true;
    }

    std::string_view Text() const {
        return mapped_ ? std::string_view(static_cast<const char*>(mapped_), size_) : std::string_view(text_);
    }

private:
    void* mapped_ = nullptr;
    std::size_t size_ = 0;
    std::string text_;
};

std::string BaseName(const std::string& file) { return file.substr(file.find_last_of('/') + 1); }

// The machine, the basic types and the classes scripts can use, as the program sets them up.
struct ScriptSupport {
    ossel::CVirtualMachine vm;
    ossel::CPPExports* exports = nullptr;

    ScriptSupport() {
        ossel::CreateBasicTypes();
        ossel::RegisterScriptClasses();
        exports = ossel::BuildClassHeaderTable();
        ossel::gClassHeaderTable = exports;
    }
};

// The program lends scripts these objects (the application's math global, its vectors and arrays); the tool
// lends one to every global of those classes that is still NULL after compilation.
template <class X>
CScriptableClass* MakeIf(ossel::CType* type) {
    return type == ossel::CClassStatics<X>::type ? new X : nullptr;
}

void LendSupportObjects(ossel::CScript* script, std::vector<std::unique_ptr<CScriptableClass>>& lent) {
    for (ossel::GlobalVariable& global : script->globals) {
        if (global.value) continue;
        CScriptableClass* object = nullptr;
        for (auto make : {&MakeIf<CScriptMath>, &MakeIf<CVector>, &MakeIf<CIntArray>, &MakeIf<CFloatArray>,
                          &MakeIf<CStringArray>, &MakeIf<CUniqueStringArray>}) {
            if ((object = make(global.type))) break;
        }
        if (!object) continue;
        lent.emplace_back(object);
        script->SetGlobalObject(script->GetStringConstant(global.nameIndex), object);
    }
}

std::string ResultText(const ossel::CScriptFunction* f, ossel::Slot value) {
    using namespace ossel;
    CType* t = f->returnType;
    if (t == CTypes::Void) return std::string();
    if (t == CTypes::Integer) return std::to_string(SlotToInt(value)) + "\n";
    if (t == CTypes::Boolean) return value ? "true\n" : "false\n";
    if (t == CTypes::Float) return FormatFloat4(SlotToFloat(value)) + "\n";
    if (t == CTypes::String) return ToStdString(SlotToPtr<CStringObject>(value)) + "\n";
    if (!value) return "NULL\n";
    char text[32];
    std::snprintf(text, sizeof text, "%p\n", SlotToPtr<void>(value));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::string baseFile;
    long repeat = 1;
    bool executable = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--base" && i + 1 < argc) {
            baseFile = argv[++i];
        } else if (arg == "--executable") {
            executable = true;
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::strtol(argv[++i], nullptr, 10);
            if (repeat < 1) return Usage();
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() < 2) return Usage();
    const std::string& command = positional[0];
    const std::string& file = positional[1];
    std::string function = positional.size() > 2 ? positional[2] : "main";
    if (!(command == "run" || command == "check" || command == "dis")) return Usage();
    if (positional.size() > (command == "run" ? 3u : 2u)) return Usage();

    SourceFile text, baseText;
    if (!text.Open(file) || (!baseFile.empty() && !baseText.Open(baseFile))) return 2;

    ScriptSupport support;
    std::vector<std::unique_ptr<CScriptableClass>> lent;  // outlives the scripts
    ossel::CScript* base = nullptr;
    ossel::CScript* script = nullptr;
    int status = 0;
    try {
        if (!baseFile.empty())
            base = ossel::CompileScript(BaseName(baseFile), baseText.Text(), nullptr, &support.vm, support.exports);
        script = ossel::CompileScript(BaseName(file), text.Text(), base, &support.vm, support.exports);
        if (base) LendSupportObjects(base, lent);
        LendSupportObjects(script, lent);
        if (command == "dis") {
            std::fputs((executable ? ossel::DisassembleExecutable(script) : ossel::DisassembleScript(script)).c_str(),
                       stdout);
        } else if (command == "run") {
            const ossel::CScriptFunction* f = script->FindFunction(function);
            if (!f) throw ossel::CScriptRuntimeError("The script has no function \"" + function + "\".");
            std::string result;
            for (long i = 0; i < repeat; ++i) {
                support.vm.InvokeInternal(script, f, ossel::NoArgs);
                result = ResultText(f, support.vm.ReturnValue());
                if (i + 1 < repeat) ossel::CollectGarbage(&support.vm);
            }
            std::fputs(result.c_str(), stdout);
        }
    } catch (const std::exception& e) {
        std::fputs(e.what(), stderr);
        status = 1;
    }
    if (script) ossel::DeleteScript(script);
    if (base) ossel::DeleteScript(base);
    ossel::CollectGarbage(&support.vm);
    ossel::ClearStringLiteralTable();
    return status;
}

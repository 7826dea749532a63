#pragma once

// Makes the calling thread obey file permissions for the life of the object, even when the tests run as
// root: the capabilities that let root write into a read-only folder are dropped from the thread's
// effective set and raised again afterwards. For a process that is not root this does nothing, as
// permissions already hold.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace skerrow::test {

class ScopedNoFileOverride {
public:
    ScopedNoFileOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~ScopedNoFileOverride() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }
    ScopedNoFileOverride(const ScopedNoFileOverride&) = delete;
    ScopedNoFileOverride& operator=(const ScopedNoFileOverride&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

}  // namespace skerrow::test

// A thread with a stack of a given size, for the tests of what recursion does near the end of the stack:
// the bound is the stack the running thread has left, whatever its size.
#pragma once

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace ossel::test {

// Runs `body` on a thread of its own whose stack holds `size` bytes, and waits for it.
inline void RunOnStackOf(std::size_t size, const std::function<void()>& body) {
    const auto run = [](void* parameter) -> void* {
        (*static_cast<const std::function<void()>*>(parameter))();
        return nullptr;
    };
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, size), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

}  // namespace ossel::test

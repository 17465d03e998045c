// SPDX-License-Identifier: MIT
// Binding a loaded copy's functions by name (POSIX only): the tests that
// load a second copy of the library or unload one call through these.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace tessrel::test {

// fn becomes the definition of `name` that dlsym finds behind handle.
template <class F>
void bind(void *handle, const char *name, F &fn) {
    fn = reinterpret_cast<F>(dlsym(handle, name));
    ASSERT_NE(fn, nullptr) << name;
}

}  // namespace tessrel::test

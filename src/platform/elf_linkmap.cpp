// SPDX-License-Identifier: MIT
// Whether a module came with the program, for the ELF loader hooks
// (posix.cpp): it is in the initial link map, the objects that the loader
// mapped before the program started (the program, what it preloads, and
// every library they need, in that order; dlopen appends after them). Such
// a module is never unloaded, so its destructor runs only when the process
// ends, and says so with a non-null `reserved`, as Windows does. Its attach
// ran before the loader registered its own finaliser, so an exit watch
// registered there would run too late to tell. Decided from the objects'
// dynamic sections, not from a symbol's address: a program built without
// PIE that takes a function's address holds the canonical one itself.
#ifndef _GNU_SOURCE
#  define _GNU_SOURCE 1
#endif
#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/posix.h"

namespace tessrel::platform {

namespace {

struct LoadedObject {
    const char *path;
    const char *soname;
    const char *strings;
    const ElfW(Dyn) *dynamic;
    bool ours;
};
struct ObjectList {
    const void *own;  // an object of the module asked about
    LoadedObject *objects;
    size_t count, capacity;
};

int listObject(struct dl_phdr_info *info, size_t, void *data) {
    auto *list = static_cast<ObjectList *>(data);
    if (list->count >= list->capacity) {
        ++list->count;  // counted, not kept: the caller asks again
        return 0;
    }
    LoadedObject o{info->dlpi_name ? info->dlpi_name : "", nullptr, nullptr, nullptr, false};
    const auto own = reinterpret_cast<uintptr_t>(list->own);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (ph.p_type == PT_DYNAMIC) o.dynamic = reinterpret_cast<const ElfW(Dyn) *>(start);
        if (ph.p_type == PT_LOAD && own - start < ph.p_memsz) o.ours = true;
    }
    if (o.dynamic) {
        uintptr_t strtab = 0, soname = 0;
        bool named = false;
        for (const ElfW(Dyn) *d = o.dynamic; d->d_tag != DT_NULL; ++d) {
            if (d->d_tag == DT_STRTAB) strtab = d->d_un.d_ptr;
            if (d->d_tag == DT_SONAME) soname = d->d_un.d_val, named = true;
        }
        // The loader relocates the address in place, except where the
        // section is read-only (the vDSO's).
        if (strtab && strtab < info->dlpi_addr) strtab += info->dlpi_addr;
        o.strings = reinterpret_cast<const char *>(strtab);
        if (o.strings && named) o.soname = o.strings + soname;
        if (!o.strings) o.dynamic = nullptr;
    }
    list->objects[list->count++] = o;
    return 0;
}

const char *baseName(const char *path) noexcept {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The first object the loader would bind a DT_NEEDED name to: by its
// soname, or by the file it was loaded from.
size_t objectNamed(const ObjectList &list, const char *name) noexcept {
    for (size_t i = 0; i < list.count; ++i) {
        const LoadedObject &o = list.objects[i];
        if ((o.soname && std::strcmp(o.soname, name) == 0) || std::strcmp(o.path, name) == 0 ||
            std::strcmp(baseName(o.path), name) == 0)
            return i;
    }
    return list.count;
}

}  // namespace

bool cameWithProgram(const void *own) noexcept {
    ObjectList list{own, nullptr, 0, 0};
    for (;;) {  // objects may come meanwhile: size, list, and again if more came
        dl_iterate_phdr(listObject, &list);
        if (list.count <= list.capacity && list.objects) break;
        std::free(list.objects);
        list.capacity = list.count + 8;
        list.count = 0;
        list.objects = static_cast<LoadedObject *>(std::malloc(list.capacity * (sizeof(LoadedObject) + 1)));
        if (!list.objects) return false;
    }
    // The program is the first object; the closure of what it needs, found
    // object by object, marks the initial map's extent.
    bool *initial = reinterpret_cast<bool *>(list.objects + list.capacity);
    std::memset(initial, 0, list.count);
    initial[0] = true;
    size_t last = 0;
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < list.count; ++i) {
            if (!initial[i] || !list.objects[i].dynamic) continue;
            for (const ElfW(Dyn) *d = list.objects[i].dynamic; d->d_tag != DT_NULL; ++d) {
                if (d->d_tag != DT_NEEDED) continue;
                const size_t j = objectNamed(list, list.objects[i].strings + d->d_un.d_val);
                if (j < list.count && !initial[j]) initial[j] = grew = true;
            }
        }
    }
    for (size_t i = 0; i < list.count; ++i)
        if (initial[i]) last = i;
    bool with = false;
    for (size_t i = 0; i <= last; ++i) with = with || list.objects[i].ours;
    std::free(list.objects);
    return with;
}

}  // namespace tessrel::platform

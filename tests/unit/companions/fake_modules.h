// Loaded modules for the companion lookups without a Windows process: each
// fake module has a name, its exports (plain functions) and, for header
// checks, an image of its first bytes. References taken and given back are
// counted, so a test sees that every lookup releases what it took.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "companions/companion_modules.h"

namespace fake_modules {

struct Module {
    std::string name;
    std::vector<std::pair<std::string, void*>> exports;
    std::vector<uint8_t> image;  // the bytes at its base; empty: an image of 64 zero bytes
    int references = 0;          // taken by acquire and not given back
};

inline std::vector<Module>* gModules = nullptr;
inline int gAcquires = 0;
inline int gFinds = 0;

inline Module* byName(const char* name) {
    for (Module& m : *gModules) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

inline Module* byBase(uintptr_t address, uint32_t length, uint32_t& offset) {
    for (Module& m : *gModules) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(m.image.data());
        if (address >= base && address + length <= base + m.image.size()) {
            offset = static_cast<uint32_t>(address - base);
            return &m;
        }
    }
    return nullptr;
}

inline void* acquire(const char* name) {
    ++gAcquires;
    Module* m = byName(name);
    if (!m) return nullptr;
    ++m->references;
    return m->image.data();
}

inline Module* ofHandle(void* handle) {
    for (Module& m : *gModules) {
        if (m.image.data() == handle) return &m;
    }
    return nullptr;
}

inline void release(void* handle) {
    if (Module* m = ofHandle(handle)) --m->references;
}

inline void* find(const char* name) {
    ++gFinds;
    Module* m = byName(name);
    return m ? m->image.data() : nullptr;
}

inline void* procedure(void* handle, const char* name) {
    Module* m = ofHandle(handle);
    if (!m) return nullptr;
    for (auto& e : m->exports) {
        if (e.first == name) return e.second;
    }
    return nullptr;
}

inline bool readMemory(uintptr_t address, void* destination, uint32_t length) {
    uint32_t offset = 0;
    Module* m = byBase(address, length, offset);
    if (!m) return false;
    std::memcpy(destination, m->image.data() + offset, length);
    return true;
}

inline CompanionModules access() { return CompanionModules{acquire, release, find, procedure, readMemory}; }

// A PE-looking image: "MZ", the header offset at 0x3C, "PE\0\0", the link
// time stamp and the image size where a loader puts them, `extra` bytes after.
inline std::vector<uint8_t> peImage(uint32_t timeStamp, uint32_t imageSize, uint32_t bytes) {
    std::vector<uint8_t> image(bytes, 0);
    auto put = [&](uint32_t at, uint32_t value) { std::memcpy(image.data() + at, &value, 4); };
    image[0] = 'M';
    image[1] = 'Z';
    put(0x3C, 0x80);
    put(0x80, 0x00004550u);
    put(0x80 + 8, timeStamp);
    put(0x80 + 24 + 56, imageSize);
    return image;
}

// The process's loaded modules for one test.
struct Process {
    std::vector<Module> modules;
    Process() {
        modules.reserve(16);
        gModules = &modules;
        gAcquires = 0;
        gFinds = 0;
    }
    ~Process() { gModules = nullptr; }
    Module& load(const std::string& name, std::vector<std::pair<std::string, void*>> exports = {},
                 std::vector<uint8_t> image = {}) {
        if (image.empty()) image.assign(64, 0);
        modules.push_back(Module{name, std::move(exports), std::move(image), 0});
        return modules.back();
    }
    // The image is kept until the test ends, so that a module loaded later
    // never gets the unloaded one's handle by chance.
    void unload(const std::string& name) {
        for (size_t i = 0; i < modules.size(); ++i) {
            if (modules[i].name != name) continue;
            retired.push_back(std::move(modules[i].image));
            modules.erase(modules.begin() + static_cast<long>(i));
        }
    }
    std::vector<std::vector<uint8_t>> retired;
    int heldReferences() const {
        int n = 0;
        for (const Module& m : modules) n += m.references;
        return n;
    }
};

}  // namespace fake_modules

// A small stand-in for the game's effect calls: a pool of looping effects
// with a limit, one-shots that can be refused, the hour of day, and every
// call in order, for the jets' tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "effects/jets.h"

namespace effects_test {

struct EffectRecorder {
    std::vector<std::string> calls;  // "start <effect> <handle>", "stop <handle>", "trigger <effect>", "light"
    std::vector<uint32_t> live;      // handles of running looping effects
    uint32_t nextHandle = 0x100;
    size_t limit = 64;               // looping effects the pool holds
    int refuseOneShots = 0;          // the next this many triggers are refused
    int hour = 12;
    int hourAsked = 0;
    std::vector<Vec3> lights;
    std::vector<std::string> lines;  // the log

    EffectCalls effectCalls() {
        EffectCalls c;
        c.context = this;
        c.startOnCar = [](void* self, const char* effect, const Vec3&, const Vec3&, float) -> uint32_t {
            auto& r = *static_cast<EffectRecorder*>(self);
            if (r.live.size() >= r.limit) {
                r.calls.push_back(std::string("start ") + effect + " refused");
                return 0;
            }
            const uint32_t handle = r.nextHandle++;
            r.live.push_back(handle);
            r.calls.push_back(std::string("start ") + effect + " " + std::to_string(handle));
            return handle;
        };
        c.stop = [](void* self, uint32_t handle) {
            auto& r = *static_cast<EffectRecorder*>(self);
            r.calls.push_back("stop " + std::to_string(handle));
            r.live.erase(std::remove(r.live.begin(), r.live.end(), handle), r.live.end());
        };
        c.trigger = [](void* self, const char* effect, const Vec3&, const Vec3&, float) {
            auto& r = *static_cast<EffectRecorder*>(self);
            r.calls.push_back(std::string("trigger ") + effect);
            if (r.refuseOneShots > 0) {
                --r.refuseOneShots;
                return false;
            }
            return true;
        };
        c.drawLight = [](void* self, const Vec3& at, const Vec3&, float, float) {
            static_cast<EffectRecorder*>(self)->lights.push_back(at);
        };
        c.hourOfDay = [](void* self, int32_t* hour) {
            auto& r = *static_cast<EffectRecorder*>(self);
            ++r.hourAsked;
            *hour = r.hour;
            return true;
        };
        return c;
    }
    EffectLog effectLog() {
        return EffectLog{this, [](void* self, const char* text) { static_cast<EffectRecorder*>(self)->lines.push_back(text); }};
    }
    size_t count(const std::string& prefix) const {
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
            return c.compare(0, prefix.size(), prefix) == 0;
        }));
    }
    size_t linesStartingWith(const std::string& prefix) const {
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& c) {
            return c.compare(0, prefix.size(), prefix) == 0;
        }));
    }
};

}  // namespace effects_test

/*
 * Drives the two roads that bind the plug-in's script thread to the script hook, one at attach and
 * one at InitializeASI, against a hook made of plain functions. The fixture fills the fake's
 * export map and tables and points the globals at the current hook and binding. A road then
 * reaches the fake through kFakeAccess, and the fake functions append to an event list. The tests
 * compare that list, the logged lines, the object's table pointer and the thread record. SetUp has
 * to run before a road does, because the fake functions find their hook through gHook.
 */
#include "host/host_binding.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A script hook built from plain functions: its thread class records what is
// done to the object, its table of virtual functions is five distinct
// addresses.
struct FakeHook {
    bool loaded = true;
    std::map<std::string, void*> exports;
    // Exported under the virtual table's name, so its address is what the layout guard expects to
    // find in the constructed object.
    void* table[kVirtualTableEntries] = {};
    void* foreignTable[kVirtualTableEntries] = {};  // what a hook with another layout points at
    bool foreignLayout = false;
    std::vector<std::string> events;
    void* registeredObject = nullptr;
    // Sampled inside the register call. A check after the road returns could not tell whether the
    // record was marked before or after the hook learned of the object.
    bool registeredHalfAtRegistration = false;
};

FakeHook* gHook = nullptr;
HostBinding* gBinding = nullptr;
std::vector<std::string> gLines;
int gTicks = 0;
int gStartups = 0;

// The tests compare only the addresses of these five, to see which table entries were kept and
// which replaced.
void hookEntry(void*) {}
void hookOtherEntry(void*) {}
void hookEntry3(void*) {}
void hookEntry4(void*) {}
void hookBaseTick(void*) {}

// Stores a table pointer in the object's first word, as a Microsoft-style constructor does. With
// foreignLayout set it stores the other table, which trips the layout guard.
void fakeConstructor(void* object) {
    gHook->events.push_back("construct");
    *static_cast<void**>(object) = gHook->foreignLayout ? gHook->foreignTable : gHook->table;
}
// Puts the hook's own table pointer back, as a C++ destructor does on entry, so afterwards the
// object no longer points at the binding's table.
void fakeDestructor(void* object) {
    gHook->events.push_back("destruct");
    *static_cast<void**>(object) = gHook->table;
}
void fakeSetName(void*, char* text) { gHook->events.push_back(std::string("name ") + text); }
void fakeRegisterThread(void* object) {
    gHook->events.push_back("register");
    gHook->registeredObject = object;
    gHook->registeredHalfAtRegistration = scriptThreadRegistered(gBinding->threadId);
}
void* fakeNativeByName(const char*) { return nullptr; }
void* fakeNativeByHash(uint32_t) { return nullptr; }

// Three addresses for the binding to place in entries 0, 3 and 4 of the object's table.
void replacementTick(void*) {}
void replacementPassThrough(void*) {}
void replacementDeleting(void*) {}

void* asPointer(void (*function)(void*)) { return reinterpret_cast<void*>(function); }

// The lambdas capture nothing, so they convert to plain function pointers. They read gHook at each
// call, which lets one constant serve every test's new hook.
const ScriptHookAccess kFakeAccess = {
    [] { return gHook->loaded; },
    [](const char* name) -> void* {
        // An absent name gives null, so a test makes an export go missing by erasing it from the
        // map.
        auto it = gHook->exports.find(name);
        return it == gHook->exports.end() ? nullptr : it->second;
    },
    [](void* function, void* object) { reinterpret_cast<void (*)(void*)>(function)(object); },
    [](void* function, void* object, char* text) { reinterpret_cast<void (*)(void*, char*)>(function)(object, text); },
    asPointer(replacementTick),
    asPointer(replacementPassThrough),
    asPointer(replacementDeleting),
};

// The last member is the start-up word. It stays null here; SetUp points the fixture's copy at
// that test's own word.
const HostTargets kTargets = {
    [](const char* text) { gLines.push_back(text); },
    [] { ++gTicks; },
    [] { ++gStartups; },
    nullptr,
};

// The two registration lines differ by road, so comparing the log also proves which road did the
// binding.
const char kFromAttach[] = "Skyvette thread registered from DllMain (ScriptHook already loaded)";
const char kFromInitializeAsi[] = "Skyvette thread registered from InitializeASI";
const char kNotLoaded[] = "ScriptHook not loaded; Skyvette idle";
const char kByNameMissing[] = "ScriptHook export ?GetNativeAddress@Game@@SAPAXPBD@Z missing; Skyvette idle";
const char kThreadExportsMissing[] = "ScriptHook ScriptThread exports missing; Skyvette idle";
const char kLayoutGuard[] = "ScriptThread layout guard failed (vptr differs from ??_7ScriptThread@@6B@); Skyvette idle";
const char kDestroyed[] = "ScriptHook destroyed the Skyvette thread (game reload or shutdown); ticks stop";

class BindingTest : public ::testing::Test {
protected:
    FakeHook hook;
    // Made anew for each test, since a binding remembers a claimed guard and a cleared thread
    // record, and either would change the next test's result.
    std::unique_ptr<HostBinding> binding = std::make_unique<HostBinding>();
    std::atomic<int32_t> startup{0};
    HostTargets targets = kTargets;

    void SetUp() override {
        gHook = &hook;
        gBinding = binding.get();
        gLines.clear();
        gTicks = 0;
        gStartups = 0;
        targets.startup = &startup;
        void* const entries[kVirtualTableEntries] = {asPointer(hookBaseTick), asPointer(hookEntry),
                                                     asPointer(hookOtherEntry), asPointer(hookEntry3),
                                                     asPointer(hookEntry4)};
        // Both tables get the same entries, so the layout guard can tell them apart by address
        // only, not by contents.
        for (uint32_t i = 0; i < kVirtualTableEntries; ++i) hook.table[i] = hook.foreignTable[i] = entries[i];
        hook.exports = {
            {kHookExportNames[kHookConstructor], asPointer(fakeConstructor)},
            {kHookExportNames[kHookDestructor], asPointer(fakeDestructor)},
            {kHookExportNames[kHookSetName], reinterpret_cast<void*>(fakeSetName)},
            {kHookExportNames[kHookRegisterThread], asPointer(fakeRegisterThread)},
            {kHookExportNames[kHookVirtualTable], hook.table},
            {kHookExportNames[kHookNativeByName], reinterpret_cast<void*>(fakeNativeByName)},
            {kHookExportNames[kHookNativeByHash], reinterpret_cast<void*>(fakeNativeByHash)},
        };
    }

    void attach() { runAttachRoad(*binding, kFakeAccess, targets); }
    void initializeAsi() { runInitializeAsiRoad(*binding, kFakeAccess, targets); }
    // Reads the object's first word, where the constructor, and later the binding, put the table
    // pointer.
    void* const* objectTable() const { return *reinterpret_cast<void* const* const*>(binding->thread.object); }
    std::vector<std::string> lines(std::initializer_list<const char*> texts) {
        return std::vector<std::string>(texts.begin(), texts.end());
    }
};

// The names are spelled out because the other tests look exports up through kHookExportNames
// itself: a wrong character there would go unnoticed by them. The order matters too, as the
// HookExport values index this array.
TEST_F(BindingTest, TheDecoratedNamesAreTheHooksMicrosoftNames) {
    const std::vector<std::string> names(kHookExportNames, kHookExportNames + kHookExportCount);
    EXPECT_EQ(names, (std::vector<std::string>{"??0ScriptThread@@QAE@XZ", "??1ScriptThread@@UAE@XZ",
                                               "?SetName@ScriptThread@@IAEXPAD@Z",
                                               "?RegisterThread@ScriptHookManager@@SAXPAVScriptThread@@@Z",
                                               "??_7ScriptThread@@6B@", "?GetNativeAddress@Game@@SAPAXPBD@Z",
                                               "?GetNativeAddressFromAlternateHash@Game@@SAPAXI@Z"}));
}

TEST_F(BindingTest, AttachWithTheHookLoadedRegistersTheThread) {
    attach();
    EXPECT_EQ(gLines, lines({kFromAttach}));
    EXPECT_EQ(hook.events, (std::vector<std::string>{"construct", "name Skyvette", "register"}));
    EXPECT_EQ(hook.registeredObject, binding->thread.object);
    EXPECT_TRUE(hook.registeredHalfAtRegistration) << "the record must be marked before the hook can tick";
    // A registered record can still have id 0, so a zero id alone does not mean that the thread is
    // unregistered.
    EXPECT_EQ(scriptThreadId(binding->threadId), 0u);
    EXPECT_EQ(binding->nativeByName, &fakeNativeByName);
    EXPECT_EQ(binding->nativeByHash, &fakeNativeByHash);
}

TEST_F(BindingTest, TheObjectGetsItsOwnTableWithEntriesZeroThreeAndFourReplaced) {
    attach();
    // The replacements must go into the binding's own table. Written into the exported one, they
    // would affect every other object that uses it.
    ASSERT_EQ(objectTable(), binding->thread.ownTable);
    EXPECT_EQ(objectTable()[0], asPointer(replacementTick));
    EXPECT_EQ(objectTable()[1], asPointer(hookEntry));
    EXPECT_EQ(objectTable()[2], asPointer(hookOtherEntry));
    EXPECT_EQ(objectTable()[3], asPointer(replacementPassThrough));
    EXPECT_EQ(objectTable()[4], asPointer(replacementDeleting));
    // The original entry is kept because the replaced entry 3 has to continue into it.
    EXPECT_EQ(binding->thread.hookEntry3, asPointer(hookEntry3));
    // The hook's own table is left as it was.
    EXPECT_EQ(hook.table[0], asPointer(hookBaseTick));
    EXPECT_EQ(hook.table[3], asPointer(hookEntry3));
}

// An attach that comes before the hook is loaded must stay silent and must not use up the binding,
// or the later road could not register the thread.
TEST_F(BindingTest, AttachWithoutTheHookDoesNothingAndInitializeAsiBindsLater) {
    hook.loaded = false;
    attach();
    EXPECT_TRUE(gLines.empty());
    EXPECT_TRUE(hook.events.empty());
    hook.loaded = true;
    initializeAsi();
    EXPECT_EQ(gLines, lines({kFromInitializeAsi}));
    EXPECT_EQ(hook.registeredObject, binding->thread.object);
}

TEST_F(BindingTest, InitializeAsiWithoutTheHookSaysSoAndLeavesTheGuardFree) {
    hook.loaded = false;
    initializeAsi();
    EXPECT_EQ(gLines, lines({kNotLoaded}));
    // A guard of 0 leaves the binding open, which the second call below then uses.
    EXPECT_EQ(binding->guard.load(), 0);
    hook.loaded = true;
    initializeAsi();
    EXPECT_EQ(gLines, lines({kNotLoaded, kFromInitializeAsi}));
}

TEST_F(BindingTest, InitializeAsiAfterAnAttachBindingDoesNotBindAgain) {
    attach();
    initializeAsi();
    EXPECT_EQ(gLines, lines({kFromAttach}));
    EXPECT_EQ(hook.events, (std::vector<std::string>{"construct", "name Skyvette", "register"}));
    // The second road skips the binding but not the start-up: over both calls it runs once.
    EXPECT_EQ(gStartups, 1);
}

struct StartupCase {
    int32_t wordBefore;
    int expectedStartups;
    int32_t wordAfter;
};

class InitializeAsiStartup : public BindingTest, public ::testing::WithParamInterface<StartupCase> {};

// With the word at 0, the first call moves it to 1 and runs the start-up, and the second finds 1
// and skips it. With 1 or 2 beforehand, neither call runs it and the word keeps its value.
TEST_P(InitializeAsiStartup, RunsTheStartUpOnlyWhenItWinsTheWord) {
    startup.store(GetParam().wordBefore);
    initializeAsi();
    initializeAsi();
    EXPECT_EQ(gStartups, GetParam().expectedStartups);
    EXPECT_EQ(startup.load(), GetParam().wordAfter);
}

// The start-up itself sets the word to 2 when it finishes; the stub here does not.
INSTANTIATE_TEST_SUITE_P(Words, InitializeAsiStartup,
                         ::testing::Values(StartupCase{0, 1, 1}, StartupCase{1, 0, 1}, StartupCase{2, 0, 2}));

struct MissingCase {
    std::vector<HookExport> missing;
    const char* expectedLine;  // null: binds, registered from InitializeASI
};

class MissingExports : public BindingTest, public ::testing::WithParamInterface<MissingCase> {};

// Each case erases its exports before the road runs. The lookup by name is checked ahead of the
// thread exports, so a case that lacks both logs only the by-name line; a missing lookup by hash
// still binds.
TEST_P(MissingExports, GiveOneLineAndLeaveThePluginIdle) {
    for (HookExport e : GetParam().missing) hook.exports.erase(kHookExportNames[e]);
    initializeAsi();
    if (!GetParam().expectedLine) {
        EXPECT_EQ(gLines, lines({kFromInitializeAsi}));
        return;
    }
    EXPECT_EQ(gLines, lines({GetParam().expectedLine}));
    EXPECT_TRUE(hook.events.empty()) << "nothing is constructed before every export is there";
    EXPECT_FALSE(scriptThreadRegistered(binding->threadId));
}

INSTANTIATE_TEST_SUITE_P(
    Exports, MissingExports,
    ::testing::Values(MissingCase{{kHookNativeByHash}, nullptr},  // names alone are enough
                      MissingCase{{kHookNativeByName}, kByNameMissing},
                      MissingCase{{kHookNativeByName, kHookNativeByHash}, kByNameMissing},
                      MissingCase{{kHookNativeByName, kHookConstructor}, kByNameMissing},  // checked first
                      MissingCase{{kHookConstructor}, kThreadExportsMissing},
                      MissingCase{{kHookDestructor}, kThreadExportsMissing},
                      MissingCase{{kHookSetName}, kThreadExportsMissing},
                      MissingCase{{kHookRegisterThread}, kThreadExportsMissing},
                      MissingCase{{kHookVirtualTable}, kThreadExportsMissing},
                      MissingCase{{kHookConstructor, kHookDestructor, kHookSetName, kHookRegisterThread,
                                   kHookVirtualTable},
                                  kThreadExportsMissing}));

// The guard can only run after construction, since the constructor is what writes the table
// pointer. So "construct" is the one event, and neither the name nor the registration follows.
TEST_F(BindingTest, AnObjectWithAnotherLayoutIsConstructedButNeverRegistered) {
    hook.foreignLayout = true;
    initializeAsi();
    EXPECT_EQ(gLines, lines({kLayoutGuard}));
    EXPECT_EQ(hook.events, std::vector<std::string>{"construct"});
    EXPECT_EQ(objectTable(), hook.foreignTable) << "the object is left as the hook built it";
    EXPECT_FALSE(scriptThreadRegistered(binding->threadId));
}

// Unlike a hook that is not loaded yet, a missing export uses up the binding: restoring it changes
// nothing for either road, and the line is logged once.
TEST_F(BindingTest, AFailedBindingIsNeverRetried) {
    hook.exports.erase(kHookExportNames[kHookSetName]);
    initializeAsi();
    hook.exports[kHookExportNames[kHookSetName]] = reinterpret_cast<void*>(fakeSetName);
    initializeAsi();
    runAttachRoad(*binding, kFakeAccess, targets);
    EXPECT_EQ(gLines, lines({kThreadExportsMissing}));
    EXPECT_TRUE(hook.events.empty());
}

// Passes both the not-loaded and the registered outcome with a null sink, so each place that logs
// has to check for it, and the binding must still complete.
TEST_F(BindingTest, WithoutALogSinkNothingIsLogged) {
    targets.log = nullptr;
    hook.loaded = false;
    initializeAsi();
    hook.loaded = true;
    initializeAsi();
    EXPECT_TRUE(gLines.empty());
    EXPECT_EQ(hook.registeredObject, binding->thread.object);
}

TEST_F(BindingTest, EntryZeroCallsTheTickTarget) {
    attach();
    runTickEntry(*binding);
    runTickEntry(*binding);
    EXPECT_EQ(gTicks, 2);
    // With the target cleared, the entry does nothing, so the count stays at 2.
    binding->tickTarget.store(nullptr);
    runTickEntry(*binding);
    EXPECT_EQ(gTicks, 2);
}

TEST_F(BindingTest, EntryThreeClearsTheRecordAndContinuesIntoTheHooksEntry) {
    attach();
    storeScriptThreadId(binding->threadId, 77);
    ASSERT_EQ(scriptThreadId(binding->threadId), 77u);
    EXPECT_EQ(beginPassThroughEntry(*binding), asPointer(hookEntry3));
    EXPECT_EQ(scriptThreadId(binding->threadId), 0u);
    // A late store must not revive the record: 78 is ignored and the id still reads 0.
    storeScriptThreadId(binding->threadId, 78);
    EXPECT_EQ(scriptThreadId(binding->threadId), 0u) << "a cleared record stays cleared";
}

// The entry runs the hook's destructor, hands back the same pointer and clears the record, so the
// later store of 43 is dropped as well. Registered with id 42, the thread reads 0 from then on.
TEST_F(BindingTest, EntryFourDestroysTheObjectInPlaceAndSaysTicksStop) {
    attach();
    storeScriptThreadId(binding->threadId, 42);
    void* object = binding->thread.object;
    EXPECT_EQ(runDeletingEntry(*binding, object), object);
    EXPECT_EQ(hook.events.back(), "destruct");
    EXPECT_EQ(gLines, lines({kFromAttach, kDestroyed}));
    EXPECT_EQ(scriptThreadId(binding->threadId), 0u);
    storeScriptThreadId(binding->threadId, 43);
    EXPECT_EQ(scriptThreadId(binding->threadId), 0u);
}

}  // namespace

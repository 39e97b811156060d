// Arbitrary bytes to IComponent::setState, as a host hands over a project's or preset's stored
// state, then getState: the whole path through the framework's VST3 wrapper into the processor.
// The bundle built in this tree is loaded as a host loads it (ModuleEntry, GetPluginFactory), so
// what runs is the real module; its wrapper and processor carry the coverage instrumentation.
// Each input also arrives through streams that move it in pieces, with and without
// ISizeableStream, and must restore exactly as it does all at once; saving in pieces must write
// exactly what saving at once writes.

#include "support/ScriptedStream.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    using namespace Steinberg;
    using gatetest::ScriptedStream;
    using gatetest::StreamBehaviour;
    using Bytes = std::vector<std::uint8_t>;

    bool sameIid (const TUID a, const TUID b) { return FUnknownPrivate::iidEqual (a, b); }

    /** The least a host offers the component at initialisation: its name. */
    class HostApplication final : public Vst::IHostApplication
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            *obj = sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IHostApplication_iid) ? this : nullptr;
            return *obj != nullptr ? kResultOk : kNoInterface;
        }

        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        tresult PLUGIN_API getName (Vst::String128 name) override
        {
            const char text[] = "Gate component state fuzzer";
            std::copy (std::begin (text), std::end (text), name);
            return kResultOk;
        }

        tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
        {
            *obj = nullptr;
            return kNotImplemented;
        }
    };

    // The wrapper's trailer as it writes it for this plug-in: a zero int64, the private tree with
    // the Bypass property and nothing else (its value byte at bypassValueOffset), the tree's size
    // as an int64, the marker.
    constexpr char bypassTreeStart[] = "JUCEPrivateData\0\x01\x01" "Bypass\0\x01\x01";
    constexpr char marker[] = "JUCEPrivateData";
    constexpr std::size_t treeSize = sizeof (bypassTreeStart) - 1 + 2; // then the value and no children
    constexpr std::size_t trailerSize = 8 + treeSize + 8 + sizeof (marker) - 1;
    constexpr std::size_t bypassValueOffset = 8 + sizeof (bypassTreeStart) - 1;

    std::uint64_t readLittleEndian (const std::uint8_t* bytes, int numBytes)
    {
        std::uint64_t value = 0;

        for (int i = numBytes; --i >= 0;)
            value = (value << 8) | bytes[i];

        return value;
    }

    /** Whether a saved state is the processor's block (magic, length, that many bytes of text, a
        zero) followed by the trailer. */
    bool isWellFormed (const Bytes& state)
    {
        if (state.size() < 8 + 1 + trailerSize || std::memcmp (state.data(), "VC2!", 4) != 0
            || 8 + readLittleEndian (state.data() + 4, 4) + 1 + trailerSize != state.size())
            return false;

        const auto* trailer = state.data() + state.size() - trailerSize;

        return trailer[-1] == 0
            && readLittleEndian (trailer, 8) == 0
            && std::memcmp (trailer + 8, bypassTreeStart, sizeof (bypassTreeStart) - 1) == 0
            && (trailer[bypassValueOffset] == 2 || trailer[bypassValueOffset] == 3) // true, false
            && trailer[bypassValueOffset + 1] == 0                                   // no children
            && readLittleEndian (trailer + 8 + treeSize, 8) == treeSize
            && std::memcmp (trailer + 8 + treeSize + 8, marker, sizeof (marker) - 1) == 0;
    }

    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    HostApplication host;
    Bytes freshState; // what the component saved before its first input

    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "%s\n", what);
        std::abort();
    }

    void closeModule()
    {
        component->terminate();
        component->release();
        factory->release();

        if (auto* exit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")))
            exit();
    }

    /** The input's own choice of how a stream moves it: pieces of 1 to 64 bytes that vary from
        call to call, a size reported as it is or too large, and what the read that reaches the end
        answers; all drawn from a hash of the input, so an input always arrives the same way. */
    StreamBehaviour inPieces (const std::uint8_t* data, std::size_t size, bool sizeable)
    {
        std::uint64_t hash = 0xcbf29ce484222325u; // FNV-1a

        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ data[i]) * 0x100000001b3u;

        const auto next = [&hash]
        {
            hash ^= hash << 13;
            hash ^= hash >> 7;
            hash ^= hash << 17;
            return hash;
        };

        StreamBehaviour behaviour;
        behaviour.sizeable = sizeable;

        for (int i = 0; i < 16; ++i)
            behaviour.pieceSizes.push_back (static_cast<int32> (1 + next() % 64));

        const std::int64_t sizeOffsets[] { 0, 1, 4096 };
        behaviour.reportedSizeOffset = sizeOffsets[next() % 3];
        behaviour.resultAtEnd = next() % 2 == 0 ? kResultOk : kResultFalse;
        return behaviour;
    }

    /** Puts the component back to its first state, gives it the input through a stream that
        behaves as asked, and returns what it saves then. */
    Bytes restoreAndSave (const std::uint8_t* data, std::size_t size, const StreamBehaviour& behaviour)
    {
        ScriptedStream fresh (freshState.data(), freshState.size());
        ScriptedStream input (data, size, behaviour);
        ScriptedStream saved;

        if (component->setState (&fresh) != kResultOk)
            fail ("the component's own first state did not restore");

        component->setState (&input);

        if (component->getState (&saved) != kResultOk)
            fail ("getState failed after this input");

        return saved.getBytes();
    }
}

// One live component takes every input, as an instance in a host takes one state after another.
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    library = dlopen (GATE_FUZZ_PLUGIN_BINARY, RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        fail (dlerror());

    auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry"));
    auto* getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (library, "GetPluginFactory"));

    if (entry == nullptr || getFactory == nullptr || ! entry (library) || (factory = getFactory()) == nullptr)
        fail ("the module does not open as a VST3 module");

    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info {};

        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component));
    }

    if (component == nullptr || component->initialize (&host) != kResultOk)
        fail ("the module's factory makes no audio component");

    ScriptedStream fresh;

    if (component->getState (&fresh) != kResultOk || ! isWellFormed (fresh.getBytes()))
        fail ("the component's first state is malformed");

    freshState = fresh.getBytes();
    std::atexit (closeModule);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Whatever it took, it saves in its own layout, and what it saves restores with the same bypass.
    const auto saved = restoreAndSave (data, size, {});

    if (! isWellFormed (saved))
        fail ("getState wrote a malformed state after this input");

    ScriptedStream savedStream (saved.data(), saved.size());
    ScriptedStream resaved;

    if (component->setState (&savedStream) != kResultOk || component->getState (&resaved) != kResultOk
        || ! isWellFormed (resaved.getBytes())
        || ! std::equal (saved.end() - trailerSize, saved.end(), resaved.getBytes().end() - trailerSize))
        fail ("a saved state did not restore to the same trailer");

    // The same bytes in pieces restore the same, whether or not the stream tells its size.
    for (const auto sizeable : { true, false })
        if (restoreAndSave (data, size, inPieces (data, size, sizeable)) != saved)
            fail ("the input restored differently when its stream delivered it in pieces");

    // And a save into a stream that takes it in pieces holds all of it: the component holds the
    // input's state again, which saved at once as saved.
    ScriptedStream savedInPieces (inPieces (data, size, true));

    if (component->getState (&savedInPieces) != kResultOk || savedInPieces.getBytes() != saved)
        fail ("a save into a stream that takes it in pieces did not hold the whole state");

    return 0;
}

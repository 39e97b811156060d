// Arbitrary bytes to IComponent::setState, as a host hands over a project's or preset's stored
// state, then getState: the whole path through the framework's VST3 wrapper into the processor.
// The bundle built in this tree is loaded as a host loads it (ModuleEntry, GetPluginFactory), so
// what runs is the real module; its wrapper and processor carry the coverage instrumentation.

#include <pluginterfaces/base/ibstream.h>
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

    bool sameIid (const TUID a, const TUID b) { return FUnknownPrivate::iidEqual (a, b); }

    /** A stream over memory, which is what hosts hand to setState and getState. The fuzzer owns
        it; the component only borrows it, so counting references is not needed. */
    class MemoryStream final : public IBStream, public ISizeableStream
    {
    public:
        MemoryStream() = default;
        MemoryStream (const std::uint8_t* data, std::size_t size) : bytes (data, data + size) {}

        std::vector<std::uint8_t> bytes;

        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (sameIid (iid, FUnknown_iid) || sameIid (iid, IBStream_iid))
                *obj = static_cast<IBStream*> (this);
            else if (sameIid (iid, ISizeableStream_iid))
                *obj = static_cast<ISizeableStream*> (this);
            else
                *obj = nullptr;

            return *obj != nullptr ? kResultOk : kNoInterface;
        }

        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
        {
            const auto count = static_cast<int32> (std::clamp<int64> (numBytes, 0, size() - position));

            if (count > 0)
                std::memcpy (buffer, bytes.data() + position, static_cast<std::size_t> (count));

            position += count;

            if (numBytesRead != nullptr)
                *numBytesRead = count;

            return kResultOk;
        }

        tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
        {
            if (numBytes <= 0)
                return numBytes == 0 ? kResultOk : kInvalidArgument;

            bytes.resize (std::max (bytes.size(), static_cast<std::size_t> (position + numBytes)));
            std::memcpy (bytes.data() + position, buffer, static_cast<std::size_t> (numBytes));
            position += numBytes;

            if (numBytesWritten != nullptr)
                *numBytesWritten = numBytes;

            return kResultOk;
        }

        tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
        {
            const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size();
            position = std::clamp<int64> (base + pos, 0, size());

            if (result != nullptr)
                *result = position;

            return kResultOk;
        }

        tresult PLUGIN_API tell (int64* pos) override
        {
            if (pos != nullptr)
                *pos = position;

            return kResultOk;
        }

        tresult PLUGIN_API getStreamSize (int64& result) override
        {
            result = size();
            return kResultOk;
        }

        tresult PLUGIN_API setStreamSize (int64 newSize) override
        {
            bytes.resize (static_cast<std::size_t> (std::max<int64> (newSize, 0)));
            position = std::min (position, size());
            return kResultOk;
        }

    private:
        int64 size() const { return static_cast<int64> (bytes.size()); }

        int64 position = 0;
    };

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
    bool isWellFormed (const std::vector<std::uint8_t>& state)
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

    std::atexit (closeModule);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    MemoryStream input (data, size);
    component->setState (&input);

    // Whatever it took, it saves in its own layout, and what it saves restores with the same bypass.
    MemoryStream saved, resaved;

    if (component->getState (&saved) != kResultOk || ! isWellFormed (saved.bytes))
        fail ("getState wrote a malformed state after this input");

    saved.seek (0, IBStream::kIBSeekSet, nullptr);

    if (component->setState (&saved) != kResultOk || component->getState (&resaved) != kResultOk
        || ! isWellFormed (resaved.bytes)
        || ! std::equal (saved.bytes.end() - trailerSize, saved.bytes.end(), resaved.bytes.end() - trailerSize))
        fail ("a saved state did not restore to the same trailer");

    return 0;
}

#pragma once

// Needs the VST3 SDK's interface headers on the include path (pluginterfaces/...), and nothing of
// JUCE: the fuzzers include it as well as the host tests.
#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace gatetest
{

/** How a ScriptedStream behaves. The default is an ordinary stream over memory: every read and
    write moves all it can, the size reported is the size held, every call succeeds. */
struct StreamBehaviour
{
    /** Whether the stream offers ISizeableStream (hosts' streams over memory do, others may not). */
    bool sizeable = true;

    /** The most each read or write moves, taken in turn and repeated; empty: no limit. */
    std::vector<Steinberg::int32> pieceSizes;

    /** getStreamSize reports the bytes held plus this (negative: fewer than it holds). */
    Steinberg::int64 reportedSizeOffset = 0;

    /** What a read answers when the end of the data leaves it short of what was asked, and every
        read after that. */
    Steinberg::tresult resultAtEnd = Steinberg::kResultOk;

    /** After moving this many bytes in all (reads and writes counted together), the stream moves no
        more: the call that reaches the limit moves what fits and, with every later call, answers
        failureResult (which may be kResultOk: the stream then just stops moving bytes). Negative:
        no limit. */
    Steinberg::int64 bytesBeforeFailure = -1;
    Steinberg::tresult failureResult = Steinberg::kResultFalse;

    /** Whether reads and writes say how many bytes they moved; some streams leave the count alone. */
    bool reportsCount = true;
};

/** An IBStream over memory that behaves as a host's stream may, within what the interface allows:
    reads and writes in pieces, a size reported wrongly, failures. Reads start at the beginning;
    writes go at the current position. The owner keeps it alive while a plug-in uses it, so counting
    references is a formality. */
class ScriptedStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    /** An empty stream, to be written to. */
    explicit ScriptedStream (StreamBehaviour behaviourToUse = {})
        : behaviour (std::move (behaviourToUse))
    {
    }

    /** A stream holding a copy of these bytes, to be read. */
    ScriptedStream (const void* data, std::size_t size, StreamBehaviour behaviourToUse = {})
        : behaviour (std::move (behaviourToUse)),
          bytes (static_cast<const std::uint8_t*> (data), static_cast<const std::uint8_t*> (data) + size)
    {
    }

    virtual ~ScriptedStream() = default;

    /** Everything written so far, or the bytes it was made with. */
    const std::vector<std::uint8_t>& getBytes() const noexcept { return bytes; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedIid, void** obj) override
    {
        using namespace Steinberg;

        if (FUnknownPrivate::iidEqual (queriedIid, FUnknown_iid) || FUnknownPrivate::iidEqual (queriedIid, IBStream_iid))
            *obj = static_cast<IBStream*> (this);
        else if (behaviour.sizeable && FUnknownPrivate::iidEqual (queriedIid, ISizeableStream_iid))
            *obj = static_cast<ISizeableStream*> (this);
        else
            *obj = nullptr;

        return *obj != nullptr ? kResultOk : kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        const auto available = std::max<Steinberg::int64> (0, size() - position);
        const auto wanted = std::max<Steinberg::int32> (0, numBytes);
        auto count = static_cast<Steinberg::int32> (std::min<Steinberg::int64> (nextPiece (wanted), available));
        Steinberg::tresult result = count < wanted && count == available ? behaviour.resultAtEnd : Steinberg::kResultOk;
        applyFailure (count, result);

        if (count > 0)
            std::memcpy (buffer, bytes.data() + position, static_cast<std::size_t> (count));

        position += count;
        report (numBytesRead, count);
        return result;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        auto count = nextPiece (std::max<Steinberg::int32> (0, numBytes));
        Steinberg::tresult result = Steinberg::kResultOk;
        applyFailure (count, result);

        if (count > 0)
        {
            bytes.resize (std::max (bytes.size(), static_cast<std::size_t> (position + count)));
            std::memcpy (bytes.data() + position, buffer, static_cast<std::size_t> (count));
        }

        position += count;
        report (numBytesWritten, count);
        return result;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size();
        position = std::clamp<Steinberg::int64> (base + pos, 0, size());

        if (result != nullptr)
            *result = position;

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& result) override
    {
        result = size() + behaviour.reportedSizeOffset;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 newSize) override
    {
        bytes.resize (static_cast<std::size_t> (std::max<Steinberg::int64> (newSize, 0)));
        position = std::min (position, size());
        return Steinberg::kResultOk;
    }

private:
    Steinberg::int64 size() const noexcept { return static_cast<Steinberg::int64> (bytes.size()); }

    Steinberg::int32 nextPiece (Steinberg::int32 wanted)
    {
        const auto& pieces = behaviour.pieceSizes;
        const auto call = numCalls++;

        if (pieces.empty())
            return wanted;

        return std::clamp (pieces[static_cast<std::size_t> (call) % pieces.size()], 0, wanted);
    }

    void applyFailure (Steinberg::int32& count, Steinberg::tresult& result)
    {
        if (behaviour.bytesBeforeFailure < 0)
            return;

        const auto allowed = std::max<Steinberg::int64> (0, behaviour.bytesBeforeFailure - moved);

        if (count >= allowed)
        {
            count = static_cast<Steinberg::int32> (allowed);
            result = behaviour.failureResult;
        }

        moved += count;
    }

    void report (Steinberg::int32* counter, Steinberg::int32 count) const
    {
        if (counter != nullptr && behaviour.reportsCount)
            *counter = count;
    }

    StreamBehaviour behaviour;
    std::vector<std::uint8_t> bytes;
    Steinberg::int64 position = 0, moved = 0;
    int numCalls = 0;
};

} // namespace gatetest

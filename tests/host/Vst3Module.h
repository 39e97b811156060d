#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Steinberg
{
class IPluginFactory;
}

namespace gatehost
{

/** One class of a module's factory, as a host's scanner reads it (PClassInfo2). */
struct ClassInfo
{
    std::array<std::uint8_t, 16> classId {};
    std::int32_t cardinality = 0;
    juce::String category;
    juce::String name;
    std::uint32_t classFlags = 0;
    juce::String subCategories;
    juce::String vendor;
    juce::String version;
    juce::String sdkVersion;
};

/** What a module's factory says about itself and its classes (PFactoryInfo and PClassInfo2). */
struct FactoryInfo
{
    juce::String vendor;
    juce::String url;
    juce::String email;
    std::int32_t flags = 0;
    std::vector<ClassInfo> classes;
};

/** The shared library inside a .vst3 bundle, opened the way a host's scanner opens it:
    load, ModuleEntry, GetPluginFactory; and ModuleExit and unload when destroyed.
*/
class Vst3Module
{
public:
    ~Vst3Module();

    /** Opens <bundle>/Contents/<machine>-linux/<name>.so (x86_64-win/<name>.vst3 on Windows); on
        failure returns null and says why. */
    static std::unique_ptr<Vst3Module> open (const juce::File& bundle, juce::String& error);

    /** The binary a host loads for the given bundle on this machine. */
    static juce::File getBinaryForBundle (const juce::File& bundle);

    /** The module's factory, as GetPluginFactory returned it; the module keeps it alive. */
    Steinberg::IPluginFactory& getFactory() const noexcept { return *factory; }

    /** Reads the factory information and every class the factory lists. */
    std::optional<FactoryInfo> readFactoryInfo (juce::String& error) const;

    /** Hex text of a class identifier, in the form VST3 module descriptions use. */
    static juce::String classIdToString (const std::array<std::uint8_t, 16>& classId);

private:
    Vst3Module() = default;

    juce::DynamicLibrary library;
    Steinberg::IPluginFactory* factory = nullptr; // released before ModuleExit
    bool entered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst3Module)
};

} // namespace gatehost

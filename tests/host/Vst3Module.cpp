/*
 * Loads a VST3 binary directly as a dynamic library, without JUCE's plug-in format, to read what
 * its factory declares. open locates the binary inside the bundle for the current platform,
 * resolves the entry function and GetPluginFactory, calls the entry and takes the factory. The
 * destructor undoes these steps in reverse order. readFactoryInfo copies the factory's fixed-size
 * text and flags, and each class's PClassInfo2, into plain values.
 */
#include "Vst3Module.h"

#include "Vst3Interfaces.h"

#if ! JUCE_WINDOWS
 #include <sys/utsname.h>
#endif

namespace gatehost
{

namespace
{
    // The factory's fixed-size text fields need not be terminated when they are full.
    template <size_t size>
    juce::String fromFixedText (const Steinberg::char8 (&text)[size])
    {
        // strnlen stops at size, so a full field with no terminator yields exactly size bytes
        // without reading past the array.
        return juce::String::fromUTF8 (text, static_cast<int> (::strnlen (text, size)));
    }

   #if JUCE_WINDOWS
    // The VST3 module entry points of Windows, which take no arguments.
    using EntryFunction = bool (PLUGIN_API*)();
    constexpr auto entryName = "InitDll";
    constexpr auto exitName = "ExitDll";
    // Windows modules are entered without arguments; elsewhere the entry receives the library's
    // native handle.
    bool enter (EntryFunction entry, juce::DynamicLibrary&) { return entry(); }
   #else
    using EntryFunction = bool (PLUGIN_API*) (void*);
    constexpr auto entryName = "ModuleEntry";
    constexpr auto exitName = "ModuleExit";
    bool enter (EntryFunction entry, juce::DynamicLibrary& library) { return entry (library.getNativeHandle()); }

    juce::String getMachineName()
    {
        utsname names {};
        // The machine field names the CPU architecture, which prefixes the binary's folder in the
        // bundle. If uname fails, the name is empty.
        return uname (&names) == 0 ? juce::String (names.machine) : juce::String();
    }
   #endif
}

juce::File Vst3Module::getBinaryForBundle (const juce::File& bundle)
{
   #if JUCE_WINDOWS
    // This host is only built for x86-64 Windows, whose bundles keep the module's own name.
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
   #else
    // Example: Gate.vst3 on an x86_64 machine maps to Gate.vst3/Contents/x86_64-linux/Gate.so.
    return bundle.getChildFile ("Contents")
                 .getChildFile (getMachineName() + "-linux")
                 .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
   #endif
}

std::unique_ptr<Vst3Module> Vst3Module::open (const juce::File& bundle, juce::String& error)
{
    const auto binary = getBinaryForBundle (bundle);

    if (! binary.existsAsFile())
    {
        error = "no plug-in binary at " + binary.getFullPathName();
        return nullptr;
    }

    // Created before the library opens so that each early return closes the library through the
    // destructor. entered is still false at that point, so no exit function runs for a module
    // whose entry never succeeded.
    std::unique_ptr<Vst3Module> module (new Vst3Module());

    if (! module->library.open (binary.getFullPathName()))
    {
        error = "cannot load " + binary.getFullPathName();
        return nullptr;
    }

    using FactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*)();

    auto* entry = reinterpret_cast<EntryFunction> (module->library.getFunction (entryName));
    auto* getFactory = reinterpret_cast<FactoryFunction> (module->library.getFunction ("GetPluginFactory"));

    if (entry == nullptr || getFactory == nullptr)
    {
        error = juce::String ("the module does not export ") + entryName + " and GetPluginFactory";
        return nullptr;
    }

    if (! enter (entry, module->library))
    {
        error = juce::String (entryName) + " failed";
        return nullptr;
    }

    // Set before the factory is fetched, so a module that returns no factory still gets its exit
    // function called.
    module->entered = true;
    module->factory = getFactory();

    if (module->factory == nullptr)
    {
        error = "GetPluginFactory returned no factory";
        return nullptr;
    }

    return module;
}

// The factory is released before the exit function, and the library closes last, since the
// factory's code lives in that library.
Vst3Module::~Vst3Module()
{
    if (factory != nullptr)
        factory->release();

    if (entered)
    {
        using ExitFunction = bool (PLUGIN_API*)();

        if (auto* exit = reinterpret_cast<ExitFunction> (library.getFunction (exitName)))
            exit();
    }

    library.close();
}

std::optional<FactoryInfo> Vst3Module::readFactoryInfo (juce::String& error) const
{
    Steinberg::PFactoryInfo info;

    // Relies on open having succeeded, which guarantees a non-null factory.
    if (factory->getFactoryInfo (&info) != Steinberg::kResultOk)
    {
        error = "getFactoryInfo failed";
        return std::nullopt;
    }

    FactoryInfo result;
    result.vendor = fromFixedText (info.vendor);
    result.url = fromFixedText (info.url);
    result.email = fromFixedText (info.email);
    result.flags = info.flags;

    Steinberg::IPluginFactory2* factory2 = nullptr;

    if (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)) != Steinberg::kResultOk
        || factory2 == nullptr)
    {
        error = "the factory is not an IPluginFactory2";
        return std::nullopt;
    }

    // The IPluginFactory2 reference is released both on the failure return inside the loop and at
    // the end.
    for (Steinberg::int32 i = 0; i < factory2->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 classInfo;

        if (factory2->getClassInfo2 (i, &classInfo) != Steinberg::kResultOk)
        {
            error = "getClassInfo2 failed for class " + juce::String (i);
            factory2->release();
            return std::nullopt;
        }

        ClassInfo c;
        // Copies the 16 raw bytes of the class ID.
        std::memcpy (c.classId.data(), classInfo.cid, c.classId.size());
        c.cardinality = classInfo.cardinality;
        c.category = fromFixedText (classInfo.category);
        c.name = fromFixedText (classInfo.name);
        c.classFlags = classInfo.classFlags;
        c.subCategories = fromFixedText (classInfo.subCategories);
        c.vendor = fromFixedText (classInfo.vendor);
        c.version = fromFixedText (classInfo.version);
        c.sdkVersion = fromFixedText (classInfo.sdkVersion);
        result.classes.push_back (c);
    }

    factory2->release();
    return result;
}

juce::String Vst3Module::classIdToString (const std::array<std::uint8_t, 16>& classId)
{
    // A group size of 0 puts no separators between bytes, so 16 bytes become 32 uppercase hex
    // digits.
    return juce::String::toHexString (classId.data(), static_cast<int> (classId.size()), 0).toUpperCase();
}

} // namespace gatehost

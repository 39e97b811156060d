/*
 * Wraps one JUCE-hosted VST3 instance and reaches past it to the raw component interfaces. load
 * creates the instance, finds its IComponent through JUCE's extensions visitor and queries
 * IAudioProcessor and IUnitInfo from it; the destructor releases those references. Activation,
 * ordinary processing, state and the view go through the JUCE instance. Bus arrangements, latency,
 * units, program lists and automated blocks go straight to the queried interfaces. State is
 * wrapped in the XML that JUCE's host uses, so only the bare component stream crosses this class.
 */
#include "HostedPlugin.h"

#include "ParameterChanges.h"
#include "Vst3Interfaces.h"

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace gatehost
{

namespace
{
    // Only visitVST3Client sets the pointer, so a non-VST3 instance yields null, and load then
    // fails on the missing IAudioProcessor.
    Steinberg::Vst::IComponent* getComponentOf (const juce::AudioPluginInstance& instance)
    {
        struct Visitor final : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        };

        Visitor visitor;
        instance.getExtensions (visitor);
        return visitor.component;
    }

    // A JUCE application installs an X error handler that ignores errors; this host is no JUCE
    // application, so it does the same itself. Otherwise Xlib's default handler ends the process
    // at the first harmless error, such as a window-manager atom that a bare X server lacks.
    void ignoreXErrors()
    {
       #if JUCE_LINUX
        using ErrorHandler = int (*) (void* display, void* event);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        // The function-local static runs the lambda once per process, so later loads do not
        // install the handler again. If libX11 or its symbol is missing, nothing is installed, yet
        // the flag is still set and no retry happens.
        static const bool installed = []
        {
            if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
                if (auto* setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
                    setErrorHandler ([] (void*, void*) { return 0; });

            return true;
        }();

        juce::ignoreUnused (installed);
       #endif
    }

    // JUCE's host keeps the component's stream as base64 text under this name in its own state
    // XML, and feeds it back through setState and the controller's setComponentState on restore.
    constexpr auto hostComponentStateTag = "IComponent";
    // Root element of the XML that setComponentState builds around a bare component stream.
    constexpr auto hostStateTag = "VST3PluginState";
}

// The view goes first, while the instance it edits still exists. The two queried interfaces each
// hold a reference from queryFrom and are released here; component is borrowed from the instance
// and is not. The instance is reset last.
HostedPlugin::~HostedPlugin()
{
    closeView();

    if (unitInfo != nullptr)
        unitInfo->release();

    if (processor != nullptr)
        processor->release();

    instance.reset();
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, juce::String& error)
{
    // The plug-in's own message thread may talk to the X server as soon as it is loaded.
    ignoreXErrors();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 audio effect found in " + bundle.getFullPathName();
        return nullptr;
    }

    // Created before the instance so that every early return below leaves cleanup to the
    // destructor, which releases whatever was queried so far.
    std::unique_ptr<HostedPlugin> plugin (new HostedPlugin());
    // 48 kHz and 512 samples apply only at creation; activate prepares the instance again with the
    // test's own settings.
    plugin->instance = format.createInstanceFromDescription (*types.getFirst(), 48000.0, 512, error);

    if (plugin->instance == nullptr)
        return nullptr;

    plugin->component = getComponentOf (*plugin->instance);
    plugin->processor = queryFrom<Steinberg::Vst::IAudioProcessor> (plugin->component);
    plugin->unitInfo = queryFrom<Steinberg::Vst::IUnitInfo> (plugin->component);

    if (plugin->processor == nullptr)
    {
        error = "the component is not an IAudioProcessor";
        return nullptr;
    }

    return plugin;
}

// Example: a parameter whose ID string is "1234" yields 1234; a parameter of any other class trips
// the debug assertion and yields 0.
std::uint32_t HostedPlugin::getParameterId (const juce::AudioProcessorParameter& parameter)
{
    // JUCE's hosted VST3 parameters carry the VST3 ParamID as their ID, in decimal.
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return static_cast<std::uint32_t> (hosted->getParameterID().getLargeIntValue());

    jassertfalse;
    return 0;
}

bool HostedPlugin::setBusArrangements (std::uint64_t input, std::uint64_t output)
{
    Steinberg::Vst::SpeakerArrangement inputs[] { input };
    Steinberg::Vst::SpeakerArrangement outputs[] { output };
    return processor->setBusArrangements (inputs, 1, outputs, 1) == Steinberg::kResultTrue;
}

std::uint64_t HostedPlugin::getBusArrangement (bool isInput) const
{
    Steinberg::Vst::SpeakerArrangement arrangement = 0;
    // The call's result is not checked, so 0 comes back if the component leaves arrangement
    // untouched.
    processor->getBusArrangement (isInput ? Steinberg::Vst::kInput : Steinberg::Vst::kOutput, 0, arrangement);
    return arrangement;
}

void HostedPlugin::activate (double sampleRate, int maximumBlockSize)
{
    instance->prepareToPlay (sampleRate, maximumBlockSize);
}

void HostedPlugin::deactivate()
{
    instance->releaseResources();
}

int HostedPlugin::getComponentLatencySamples() const
{
    return static_cast<int> (processor->getLatencySamples());
}

void HostedPlugin::process (juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
}

void HostedPlugin::processBypassed (juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    instance->processBlockBypassed (buffer, midi);
}

bool HostedPlugin::processWithAutomation (juce::AudioBuffer<float>& buffer, const std::vector<ParameterPoint>& points)
{
    // Points may come in any order and mix IDs; ParameterChanges groups them into one queue per ID
    // and sorts each queue by offset.
    ParameterChanges changes;

    for (const auto& point : points)
        changes.addPoint (point.id, point.sampleOffset, point.normalisedValue);

    return processBlock (*processor, buffer, changes);
}

std::vector<UnitInfo> HostedPlugin::getUnits() const
{
    std::vector<UnitInfo> units;

    if (unitInfo == nullptr)
        return units;

    for (Steinberg::int32 i = 0; i < unitInfo->getUnitCount(); ++i)
    {
        Steinberg::Vst::UnitInfo info {};

        // Units whose info cannot be read are skipped, so the vector can be shorter than
        // getUnitCount.
        if (unitInfo->getUnitInfo (i, info) == Steinberg::kResultOk)
            units.push_back ({ info.id, fromString128 (info.name), info.programListId });
    }

    return units;
}

std::vector<ProgramList> HostedPlugin::getProgramLists() const
{
    std::vector<ProgramList> lists;

    if (unitInfo == nullptr)
        return lists;

    for (Steinberg::int32 i = 0; i < unitInfo->getProgramListCount(); ++i)
    {
        Steinberg::Vst::ProgramListInfo info {};

        if (unitInfo->getProgramListInfo (i, info) != Steinberg::kResultOk)
            continue;

        ProgramList list { info.id, fromString128 (info.name), {} };

        for (Steinberg::int32 p = 0; p < info.programCount; ++p)
        {
            Steinberg::Vst::String128 name {};
            // The result is ignored; name was zeroed first, so an unfilled name becomes an empty
            // string and programNames keeps programCount entries.
            unitInfo->getProgramName (info.id, p, name);
            list.programNames.add (fromString128 (name));
        }

        lists.push_back (list);
    }

    return lists;
}

juce::MemoryBlock HostedPlugin::getComponentState()
{
    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);

    juce::MemoryBlock componentState;

    // Unparseable host state, or state without the IComponent child, gives an empty block.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (auto* stream = xml->getChildByName (hostComponentStateTag))
            componentState.fromBase64Encoding (stream->getAllSubText());

    return componentState;
}

void HostedPlugin::setComponentState (const juce::MemoryBlock& state)
{
    juce::XmlElement hostState (hostStateTag);
    hostState.createNewChildElement (hostComponentStateTag)->addTextElement (state.toBase64Encoding());

    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (hostState, data);
    instance->setStateInformation (data.getData(), static_cast<int> (data.getSize()));
}

std::optional<ViewInfo> HostedPlugin::openView (juce::String& error)
{
    // With a view already open, nothing is created again and the existing view's size is reported.
    if (view == nullptr)
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            error = "no display to open a view on";
            return std::nullopt;
        }

        view.reset (instance->createEditorIfNeeded());

        if (view == nullptr)
        {
            error = "the plug-in offers no view";
            return std::nullopt;
        }

        // A top-level window of its own, as a host's plug-in window; showing it attaches the view.
        view->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        view->setVisible (true);
        // Dispatching messages for 200 ms lets the new window and its view settle before their
        // size is read.
        runMessageLoop (200);
    }

    return ViewInfo { view->getWidth(), view->getHeight(), view->isResizable() };
}

void HostedPlugin::runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void HostedPlugin::closeView()
{
    if (view == nullptr)
        return;

    // Destroying the editor and then dispatching for 50 ms lets the window's teardown run before
    // the next call, such as a second openView.
    view.reset();
    runMessageLoop (50);
}

} // namespace gatehost

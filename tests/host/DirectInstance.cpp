/*
 * Builds one VST3 audio effect from a bundle by calling the module's factory and the plug-in's
 * interfaces directly, and later tears it down. load picks the first class in the audio effect
 * category, initialises its component with a static host object, makes and initialises the
 * controller class the component names, optionally connects the two, and queries the audio
 * processor from the component. activate and deactivate bracket processing. end undoes load in
 * reverse order, but keeps the module loaded until destruction. Restoring state and reading
 * parameters go through the component and controller held here.
 */
#include "DirectInstance.h"

#include "Vst3Interfaces.h"

#include <cstring>
#include <utility>

namespace gatehost
{

namespace
{
    /** The least a host offers at initialisation: its name. The component and controller find
        each other through their connection points, so no messages need creating. */
    class HostApplication final : public Steinberg::Vst::IHostApplication
    {
    public:
        // Only FUnknown and IHostApplication are answered; for any other IID, obj is set to null
        // and kNoInterface is returned.
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedIid, void** obj) override
        {
            using namespace Steinberg;
            const auto known = FUnknownPrivate::iidEqual (queriedIid, FUnknown::iid)
                            || FUnknownPrivate::iidEqual (queriedIid, Vst::IHostApplication::iid);
            *obj = known ? this : nullptr;
            return known ? kResultOk : kNoInterface;
        }

        // The reference count is fixed at 1 because the object is a static of this file and is
        // never deleted through release.
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override
        {
            // copyToUTF16 takes a size in bytes, and String128 holds 128 UTF-16 units, so the name
            // and its terminator stay within the array.
            juce::String ("Gate test host").copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name),
                                                        sizeof (Steinberg::Vst::String128));
            return Steinberg::kResultOk;
        }

        // The plug-in gets no host-made objects such as messages, so createInstance always fails.
        Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override
        {
            *obj = nullptr;
            return Steinberg::kNotImplemented;
        }
    };

    HostApplication hostApplication;

    /** Connects or disconnects the component's and the controller's connection points, both ways. */
    bool setConnected (Steinberg::Vst::IComponent& component, Steinberg::Vst::IEditController& controller, bool connect)
    {
        auto* fromComponent = queryFrom<Steinberg::Vst::IConnectionPoint> (&component);
        auto* fromController = queryFrom<Steinberg::Vst::IConnectionPoint> (&controller);
        auto ok = fromComponent != nullptr && fromController != nullptr;

        if (ok)
        {
            // Both directions are always attempted: the second call runs before "&& ok" is
            // checked, so a refusal in one direction still lets the other connect or disconnect.
            ok = (connect ? fromComponent->connect (fromController) : fromComponent->disconnect (fromController)) == Steinberg::kResultOk;
            ok = (connect ? fromController->connect (fromComponent) : fromController->disconnect (fromComponent)) == Steinberg::kResultOk && ok;
        }

        // The connection points are released whatever happened, because the caller owns each
        // non-null pointer queryFrom returns.
        for (auto* point : { fromComponent, fromController })
            if (point != nullptr)
                point->release();

        return ok;
    }
}

DirectInstance::~DirectInstance()
{
    end();
}

void DirectInstance::end()
{
    deactivate();

    // The two parts are disconnected before either is terminated.
    if (connected)
        setConnected (*component, *controller, false);

    connected = false;

    // std::exchange nulls each member before its release, so a second end, such as the one the
    // destructor makes, finds nothing left to release.
    if (processor != nullptr)
        std::exchange (processor, nullptr)->release();

    if (controller != nullptr)
    {
        // The controller goes before the component, the reverse of the order load made them.
        controller->terminate();
        std::exchange (controller, nullptr)->release();
    }

    if (component != nullptr)
    {
        component->terminate();
        std::exchange (component, nullptr)->release();
    }
}

std::unique_ptr<DirectInstance> DirectInstance::load (const juce::File& bundle, juce::String& error, bool connectParts)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<DirectInstance> instance (new DirectInstance());
    instance->module = Vst3Module::open (bundle, error);

    // error is left as Vst3Module::open set it.
    if (instance->module == nullptr)
        return nullptr;

    auto& factory = instance->module->getFactory();

    // The search stops at the first class that yields a component; a failed createInstance leaves
    // it null, and the search goes on.
    for (Steinberg::int32 i = 0; i < factory.countClasses() && instance->component == nullptr; ++i)
    {
        Steinberg::PClassInfo info {};

        if (factory.getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory.createInstance (info.cid, Steinberg::Vst::IComponent::iid, reinterpret_cast<void**> (&instance->component));
    }

    // Returning null destroys the partly built instance, and its destructor calls end for whatever
    // was already made.
    if (instance->component == nullptr || instance->component->initialize (&hostApplication) != Steinberg::kResultOk)
    {
        error = "the module's factory makes no audio component";
        return nullptr;
    }

    Steinberg::TUID controllerId {};

    // The checks short-circuit in order, so the controller is made only once its class ID is
    // known.
    if (instance->component->getControllerClassId (controllerId) != Steinberg::kResultOk
        || factory.createInstance (controllerId, Steinberg::Vst::IEditController::iid,
                                   reinterpret_cast<void**> (&instance->controller)) != Steinberg::kResultOk
        || instance->controller == nullptr
        || instance->controller->initialize (&hostApplication) != Steinberg::kResultOk)
    {
        error = "the component's edit controller cannot be made";
        return nullptr;
    }

    instance->processor = queryFrom<Steinberg::Vst::IAudioProcessor> (instance->component);

    // With connectParts set, connect is tried before the processor's null check.
    if ((connectParts && ! instance->connect()) || instance->processor == nullptr)
    {
        error = "the component and its controller do not connect, or the component processes no audio";
        return nullptr;
    }

    return instance;
}

bool DirectInstance::connect()
{
    connected = setConnected (*component, *controller, true);
    return connected;
}

std::int32_t DirectInstance::activate (double sampleRate, int maximumBlockSize)
{
    Steinberg::Vst::ProcessSetup setup {};
    setup.processMode = Steinberg::Vst::kRealtime;
    setup.symbolicSampleSize = Steinberg::Vst::kSample32;
    setup.maxSamplesPerBlock = maximumBlockSize;
    setup.sampleRate = sampleRate;

    // The result is handed back, but the buses and processing are switched on even if
    // setupProcessing refused.
    const auto result = processor->setupProcessing (setup);

    // Bus index 0 in each direction is the main audio bus.
    for (const auto direction : { Steinberg::Vst::kInput, Steinberg::Vst::kOutput })
        component->activateBus (Steinberg::Vst::kAudio, direction, 0, true);

    component->setActive (true);
    processor->setProcessing (true);
    active = true;
    return result;
}

void DirectInstance::deactivate()
{
    // The active flag lets end and the destructor call this again after an explicit deactivate
    // without stopping twice.
    if (active)
    {
        processor->setProcessing (false);
        component->setActive (false);
        active = false;
    }
}

std::int32_t DirectInstance::restoreState (Steinberg::IBStream& stream)
{
    const auto result = component->setState (&stream);
    // setState has read past the data, so the stream goes back to its start for the controller;
    // what setComponentState answers is dropped.
    stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
    controller->setComponentState (&stream);
    return result;
}

std::uint32_t DirectInstance::findParameterId (const juce::String& title) const
{
    for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};

        // With duplicate titles, the lowest index wins.
        if (controller->getParameterInfo (i, info) == Steinberg::kResultOk
            && fromString128 (info.title) == title)
            return info.id;
    }

    return 0xffffffff;
}

double DirectInstance::getNormalisedValue (std::uint32_t id) const
{
    return controller->getParamNormalized (id);
}

juce::String DirectInstance::getValueText (std::uint32_t id) const
{
    Steinberg::Vst::String128 text {};

    // The text is for the controller's current normalised value; if the call fails, an empty
    // string is returned.
    if (controller->getParamStringByValue (id, controller->getParamNormalized (id), text) != Steinberg::kResultOk)
        return {};

    return fromString128 (text);
}

} // namespace gatehost

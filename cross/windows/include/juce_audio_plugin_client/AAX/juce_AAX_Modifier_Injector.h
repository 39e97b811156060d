// Stand-in for a header that Debian's JUCE source package leaves out. The Windows peer code
// includes it whenever the plug-in client module is present; only the AAX wrapper, which this
// project does not build, ever provides modifier keys through it.
#pragma once

namespace juce
{

struct ModifierKeyProvider
{
    virtual ~ModifierKeyProvider() = default;
    virtual int getWin32Modifiers() const = 0;
};

struct ModifierKeyReceiver
{
    virtual ~ModifierKeyReceiver() = default;
    virtual void setModifierKeyProvider (ModifierKeyProvider*) = 0;
    virtual void removeModifierKeyProvider() = 0;
};

} // namespace juce

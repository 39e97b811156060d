// mingw-w64's dxgi.h plus interface IDs for JUCE's COM smart pointers. JUCE writes
// __uuidof (pointer) with a ComSmartPtr<IDXGISurface> or ComSmartPtr<IDXGIDevice>, which MSVC
// resolves to the interface's ID; mingw-w64's __uuidof looks up the expression's own type.
#pragma once
#include_next <dxgi.h>

#ifdef __cplusplus
namespace juce { template <class ComClass> class ComSmartPtr; }

template <>
inline const GUID& __mingw_uuidof<juce::ComSmartPtr<IDXGISurface>>() { return __mingw_uuidof<IDXGISurface>(); }

template <>
inline const GUID& __mingw_uuidof<juce::ComSmartPtr<IDXGIDevice>>() { return __mingw_uuidof<IDXGIDevice>(); }
#endif

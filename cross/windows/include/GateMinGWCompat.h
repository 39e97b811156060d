// Force-included into every C++ file of the Windows cross build (see gate-project.cmake).
#pragma once

// JUCE's standard header includes <intrin.h> only for MSVC and <cstring> only on Linux, BSD and
// Android, while its Windows code uses both.
#include <cstring>
#include <intrin.h>

// GCC 12 cannot parse a _Pragma inside a lambda that initialises a data member ("file ends in
// default argument"), and JUCE's Windows code has such lambdas with warning-suppression pragmas
// in them. The suppressions are dropped for the cross build: they only silence warnings.
#if defined (__cplusplus) && __has_include (<juce_core/system/juce_CompilerWarnings.h>)
 #include <juce_core/system/juce_CompilerWarnings.h>
 #undef JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE
 #undef JUCE_END_IGNORE_WARNINGS_GCC_LIKE
 #define JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE(...)
 #define JUCE_END_IGNORE_WARNINGS_GCC_LIKE

 // libjpeg's Windows configuration takes boolean from the Windows headers (unsigned char) instead
 // of declaring its own, so JUCE's namespace around jpeglib.h gets none; JUCE's GCC branch then
 // names jpeglibNamespace::boolean. This gives the namespace the Windows type, the one the
 // library was built with.
 typedef unsigned char boolean;
 namespace juce::jpeglibNamespace { using ::boolean; }
#endif

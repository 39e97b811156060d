// JUCE spells the header as the Windows SDK does; mingw-w64 installs it in lower case.
#pragma once
#include <dbghelp.h>

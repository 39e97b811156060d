// mingw-w64's dcommon.h with the flag operators the Windows SDK declares for the glyph image
// format mask (JUCE combines them in constant expressions).
#pragma once
#include_next <dcommon.h>

#ifdef __cplusplus
constexpr DWRITE_GLYPH_IMAGE_FORMATS operator| (DWRITE_GLYPH_IMAGE_FORMATS a, DWRITE_GLYPH_IMAGE_FORMATS b)
{
    return static_cast<DWRITE_GLYPH_IMAGE_FORMATS> (static_cast<unsigned> (a) | static_cast<unsigned> (b));
}

constexpr DWRITE_GLYPH_IMAGE_FORMATS operator& (DWRITE_GLYPH_IMAGE_FORMATS a, DWRITE_GLYPH_IMAGE_FORMATS b)
{
    return static_cast<DWRITE_GLYPH_IMAGE_FORMATS> (static_cast<unsigned> (a) & static_cast<unsigned> (b));
}
#endif

/*
 * Records drawing calls from a juce::Graphics as DrawCall values instead of rendering them. The
 * context keeps a stack of State entries holding the transform, a device-space clip rectangle, the
 * fill, the font and a layer flag. saveState pushes a copy and restoreState pops it. Every draw
 * method goes through record, which snapshots the top state before the method adds its own fields.
 * recordDrawing runs a paint routine on a fresh context, and sameGlyphRun compares two recorded
 * glyph runs in device space.
 */
#include "ui/RecordingGraphicsContext.h"

#include <cmath>

namespace gatetest
{

const juce::ColourGradient& DrawCall::gradient() const
{
    jassert (fill.isGradient());
    // When the fill holds no gradient and jassert is compiled out, this function-local static
    // gives callers a reference that outlives the call.
    static const juce::ColourGradient none;
    return fill.gradient != nullptr ? *fill.gradient : none;
}

juce::Rectangle<float> DrawCall::deviceBounds() const
{
    // callTransform is applied first, then the context's transform: area (0,0,10,10),
    // callTransform translate(5,0) and transform scale 2 give (10,0,20,20). A rotation yields the
    // bounding box of the rotated corners.
    return area.transformedBy (callTransform.followedBy (transform));
}

const char* toString (DrawCall::Kind kind)
{
    switch (kind)
    {
        case DrawCall::Kind::fillAll:                return "fillAll";
        case DrawCall::Kind::fillRect:               return "fillRect";
        case DrawCall::Kind::fillRectList:           return "fillRectList";
        case DrawCall::Kind::fillPath:               return "fillPath";
        case DrawCall::Kind::strokePath:             return "strokePath";
        case DrawCall::Kind::drawRect:               return "drawRect";
        case DrawCall::Kind::drawLine:               return "drawLine";
        case DrawCall::Kind::fillEllipse:            return "fillEllipse";
        case DrawCall::Kind::drawEllipse:            return "drawEllipse";
        case DrawCall::Kind::fillRoundedRectangle:   return "fillRoundedRectangle";
        case DrawCall::Kind::drawRoundedRectangle:   return "drawRoundedRectangle";
        case DrawCall::Kind::drawImage:              return "drawImage";
        case DrawCall::Kind::drawGlyphs:             return "drawGlyphs";
        case DrawCall::Kind::beginTransparencyLayer: return "beginTransparencyLayer";
        case DrawCall::Kind::endTransparencyLayer:   return "endTransparencyLayer";
    }

    // Reached only when kind holds a value outside the enumerators, for example one made by a
    // cast.
    return "?";
}

//==============================================================================
RecordingGraphicsContext::RecordingGraphicsContext (juce::Rectangle<int> initialClip)
{
    // The base entry starts with the identity transform and the given clip; state() reads
    // stack.back(), so the stack must never be empty.
    State initial;
    initial.deviceClip = initialClip.toFloat();
    stack.push_back (std::move (initial));
}

std::vector<DrawCall> RecordingGraphicsContext::callsOfKind (DrawCall::Kind kind) const
{
    std::vector<DrawCall> result;

    for (const auto& call : calls)
        if (call.kind == kind)
            result.push_back (call);

    return result;
}

void RecordingGraphicsContext::setOrigin (juce::Point<int> origin)
{
    addTransform (juce::AffineTransform::translation ((float) origin.x, (float) origin.y));
}

void RecordingGraphicsContext::addTransform (const juce::AffineTransform& t)
{
    // The new transform runs before the existing ones: setOrigin(10,0) then addTransform(scale 2)
    // maps the point (1,0) to (2,0), then to (12,0).
    state().transform = t.followedBy (state().transform);
}

float RecordingGraphicsContext::getPhysicalPixelScaleFactor() const
{
    // The square root of the absolute determinant is the area scale per axis: scale 2 gives
    // determinant 4 and result 2, while scales 2 and 8 give 16 and result 4.
    return std::sqrt (std::abs (state().transform.getDeterminant()));
}

void RecordingGraphicsContext::intersectClip (juce::Rectangle<float> deviceArea)
{
    // The clip can only shrink until a restoreState. Disjoint rectangles leave an empty clip,
    // which isClipEmpty then reports.
    state().deviceClip = state().deviceClip.getIntersection (deviceArea);
}

bool RecordingGraphicsContext::clipToRectangle (const juce::Rectangle<int>& r)
{
    // r is in caller coordinates and is mapped into device space first; under rotation its
    // bounding box is used.
    intersectClip (r.toFloat().transformedBy (state().transform));
    return ! isClipEmpty();
}

bool RecordingGraphicsContext::clipToRectangleList (const juce::RectangleList<int>& list)
{
    // Only the list's overall bounds are kept, so any gaps between its rectangles stay inside the
    // clip.
    intersectClip (list.getBounds().toFloat().transformedBy (state().transform));
    return ! isClipEmpty();
}

void RecordingGraphicsContext::excludeClipRectangle (const juce::Rectangle<int>&)
{
    // A bounding rectangle cannot express a hole; the clip stays as it is.
}

void RecordingGraphicsContext::clipToPath (const juce::Path& path, const juce::AffineTransform& t)
{
    // The path's transformed bounds stand in for its shape.
    intersectClip (path.getBoundsTransformed (t.followedBy (state().transform)));
}

void RecordingGraphicsContext::clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t)
{
    // The image's alpha is ignored; only its transformed bounds narrow the clip.
    intersectClip (image.getBounds().toFloat().transformedBy (t.followedBy (state().transform)));
}

bool RecordingGraphicsContext::clipRegionIntersects (const juce::Rectangle<int>& r)
{
    // The test runs in device space, against the bounding-rectangle clip.
    return r.toFloat().transformedBy (state().transform).intersects (state().deviceClip);
}

juce::Rectangle<int> RecordingGraphicsContext::getClipBounds() const
{
    // Maps the device clip back through the inverse transform and rounds outward: device clip
    // (0,0,101,101) under scale 2 becomes (0,0,50.5,50.5), then (0,0,51,51).
    return state().deviceClip.transformedBy (state().transform.inverted()).getSmallestIntegerContainer();
}

bool RecordingGraphicsContext::isClipEmpty() const
{
    return state().deviceClip.isEmpty();
}

void RecordingGraphicsContext::saveState()
{
    auto copy = state();
    // The copy keeps the transform, clip, fill and font, but only the entry pushed by
    // beginTransparencyLayer may carry isLayer.
    copy.isLayer = false;
    stack.push_back (std::move (copy));
}

void RecordingGraphicsContext::restoreState()
{
    // More restores than saves is a fault of the code under test; keep the base state so the
    // test sees the fault instead of crashing.
    jassert (stack.size() > 1);

    // The base entry from the constructor is never popped.
    if (stack.size() > 1)
        stack.pop_back();
}

void RecordingGraphicsContext::beginTransparencyLayer (float opacity)
{
    // Recorded before the push, so the call carries the clip and transform from outside the layer.
    record (DrawCall::Kind::beginTransparencyLayer).layerOpacity = opacity;
    saveState();
    // Marks the pushed entry so endTransparencyLayer can assert that it is closing a layer and not
    // an ordinary saveState.
    state().isLayer = true;
}

void RecordingGraphicsContext::endTransparencyLayer()
{
    jassert (state().isLayer);
    // Restore happens before recording, so the end call carries the same outer state as its
    // matching begin.
    restoreState();
    record (DrawCall::Kind::endTransparencyLayer);
}

void RecordingGraphicsContext::setFill (const juce::FillType& fill)
{
    state().fill = fill;
}

void RecordingGraphicsContext::setOpacity (float opacity)
{
    // Changes the fill in the current entry only, so restoreState undoes it.
    state().fill.setOpacity (opacity);
}

DrawCall& RecordingGraphicsContext::record (DrawCall::Kind kind)
{
    DrawCall call;
    call.kind = kind;
    call.transform = state().transform;
    // Stored in caller coordinates, the same as getClipBounds returns.
    call.clip = getClipBounds();
    call.fill = state().fill;
    call.font = state().font;
    calls.push_back (std::move (call));
    // The reference points into calls and is valid only until the next push_back, so each caller
    // fills in its fields straight away.
    return calls.back();
}

void RecordingGraphicsContext::fillAll()
{
    // The area is the whole clip in caller coordinates, matching the clip field.
    record (DrawCall::Kind::fillAll).area = getClipBounds().toFloat();
}

void RecordingGraphicsContext::fillRect (const juce::Rectangle<int>& r, bool replaceExistingContents)
{
    auto& call = record (DrawCall::Kind::fillRect);
    call.area = r.toFloat();
    call.replaceContents = replaceExistingContents;
}

void RecordingGraphicsContext::fillRect (const juce::Rectangle<float>& r)
{
    record (DrawCall::Kind::fillRect).area = r;
}

void RecordingGraphicsContext::fillRectList (const juce::RectangleList<float>& list)
{
    auto& call = record (DrawCall::Kind::fillRectList);
    call.rectangles = list;
    // The bounds of all rectangles, before the context transform.
    call.area = list.getBounds();
}

void RecordingGraphicsContext::fillPath (const juce::Path& path, const juce::AffineTransform& t)
{
    auto& call = record (DrawCall::Kind::fillPath);
    call.path = path;
    // The untransformed bounds are stored; deviceBounds applies callTransform and then transform.
    call.area = path.getBounds();
    call.callTransform = t;
}

void RecordingGraphicsContext::drawRect (const juce::Rectangle<float>& r, float lineThickness)
{
    auto& call = record (DrawCall::Kind::drawRect);
    call.area = r;
    call.thickness = lineThickness;
}

void RecordingGraphicsContext::strokePath (const juce::Path& path, const juce::PathStrokeType& stroke,
                                           const juce::AffineTransform& t)
{
    auto& call = record (DrawCall::Kind::strokePath);
    call.path = path;
    call.area = path.getBounds();
    call.strokeType = stroke;
    call.thickness = stroke.getStrokeThickness();
    call.callTransform = t;
}

void RecordingGraphicsContext::drawImage (const juce::Image& image, const juce::AffineTransform& t)
{
    auto& call = record (DrawCall::Kind::drawImage);
    call.image = image;
    call.area = image.getBounds().toFloat();
    call.callTransform = t;
}

void RecordingGraphicsContext::drawLine (const juce::Line<float>& line)
{
    auto& call = record (DrawCall::Kind::drawLine);
    call.line = line;
    // The box spanning both endpoints; a horizontal line gives zero height.
    call.area = juce::Rectangle<float> (line.getStart(), line.getEnd());
}

void RecordingGraphicsContext::drawLineWithThickness (const juce::Line<float>& line, float lineThickness)
{
    auto& call = record (DrawCall::Kind::drawLine);
    call.line = line;
    call.area = juce::Rectangle<float> (line.getStart(), line.getEnd());
    // Unlike drawLine, which leaves thickness at 0, this records the given width.
    call.thickness = lineThickness;
}

void RecordingGraphicsContext::setFont (const juce::Font& font)
{
    state().font = font;
}

const juce::Font& RecordingGraphicsContext::getFont()
{
    return state().font;
}

void RecordingGraphicsContext::drawGlyphs (juce::Span<const juce::uint16> glyphs,
                                           juce::Span<const juce::Point<float>> positions,
                                           const juce::AffineTransform& t)
{
    auto& call = record (DrawCall::Kind::drawGlyphs);
    call.glyphs.assign (glyphs.begin(), glyphs.end());
    call.glyphPositions.assign (positions.begin(), positions.end());
    call.callTransform = t;

    // With no positions, area keeps its default.
    if (! positions.empty())
    {
        juce::Rectangle<float> bounds (positions.front(), positions.front());

        for (auto p : positions)
            bounds = bounds.getUnion (juce::Rectangle<float> (p, p));

        call.area = bounds;
    }
}

void RecordingGraphicsContext::drawRoundedRectangle (const juce::Rectangle<float>& r, float cornerSize,
                                                     float lineThickness)
{
    auto& call = record (DrawCall::Kind::drawRoundedRectangle);
    call.area = r;
    call.cornerSize = cornerSize;
    call.thickness = lineThickness;
}

void RecordingGraphicsContext::fillRoundedRectangle (const juce::Rectangle<float>& r, float cornerSize)
{
    auto& call = record (DrawCall::Kind::fillRoundedRectangle);
    call.area = r;
    call.cornerSize = cornerSize;
}

void RecordingGraphicsContext::drawEllipse (const juce::Rectangle<float>& r, float lineThickness)
{
    auto& call = record (DrawCall::Kind::drawEllipse);
    call.area = r;
    call.thickness = lineThickness;
}

void RecordingGraphicsContext::fillEllipse (const juce::Rectangle<float>& r)
{
    record (DrawCall::Kind::fillEllipse).area = r;
}

//==============================================================================
std::vector<DrawCall> recordDrawing (const std::function<void (juce::Graphics&)>& paint,
                                     juce::Rectangle<int> clip)
{
    RecordingGraphicsContext context (clip);

    {
        // The Graphics refers to the context and is confined to this block, ending before the
        // calls are read.
        juce::Graphics g (context);
        paint (g);
    }

    // Returns a copy, since context is destroyed when the function returns.
    return context.getCalls();
}

bool sameGlyphRun (const DrawCall& a, const DrawCall& b, float tolerance)
{
    if (a.kind != DrawCall::Kind::drawGlyphs || b.kind != DrawCall::Kind::drawGlyphs)
        return false;

    // Glyph ids, their count and the font must match exactly; only the positions get a tolerance.
    if (a.glyphs != b.glyphs || a.glyphPositions.size() != b.glyphPositions.size() || a.font != b.font)
        return false;

    // Each run goes through its own callTransform and then its context transform. A glyph at (0,0)
    // under translate(10,0) therefore matches one at (10,0) under identity.
    const auto ta = a.callTransform.followedBy (a.transform);
    const auto tb = b.callTransform.followedBy (b.transform);

    // Any glyph further apart than tolerance fails the match. Two empty runs with equal fonts
    // compare true.
    for (size_t i = 0; i < a.glyphPositions.size(); ++i)
        if (a.glyphPositions[i].transformedBy (ta).getDistanceFrom (b.glyphPositions[i].transformedBy (tb)) > tolerance)
            return false;

    return true;
}

} // namespace gatetest

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <vector>

namespace gatetest
{

/** One drawing call as a juce::LowLevelGraphicsContext received it. */
struct DrawCall
{
    enum class Kind
    {
        fillAll,
        fillRect,
        fillRectList,
        fillPath,
        strokePath,
        drawRect,
        drawLine,
        fillEllipse,
        drawEllipse,
        fillRoundedRectangle,
        drawRoundedRectangle,
        drawImage,
        drawGlyphs,
        beginTransparencyLayer,
        endTransparencyLayer
    };

    Kind kind = Kind::fillAll;

    /** Rectangle-like calls: the rectangle, ellipse or rounded rectangle as passed. fillAll: the clip
        bounds. fillRectList, fillPath and strokePath: the bounds of what was passed, before any
        transform. drawImage: the image's bounds.
    */
    juce::Rectangle<float> area;
    juce::RectangleList<float> rectangles;  // fillRectList
    juce::Line<float> line;                 // drawLine
    float thickness = 0.0f;                 // drawRect, drawLine (0: the one-pixel line), outlines, strokes
    float cornerSize = 0.0f;                // rounded rectangles
    float layerOpacity = 1.0f;              // beginTransparencyLayer
    bool replaceContents = false;           // fillRect with integer coordinates
    juce::Path path;                        // fillPath, strokePath
    std::optional<juce::PathStrokeType> strokeType;

    /** The transform passed with the call itself (paths, images, glyphs), apart from the context's. */
    juce::AffineTransform callTransform;
    /** The context's own transform at the time: origins and added transforms. */
    juce::AffineTransform transform;
    /** The clip bounds at the time, in the caller's coordinates. */
    juce::Rectangle<int> clip;

    juce::FillType fill;                    // colour (its alpha is the opacity), gradient or tiled image
    juce::Font font { juce::FontOptions {} };
    juce::Image image;                      // drawImage
    std::vector<juce::uint16> glyphs;       // drawGlyphs
    std::vector<juce::Point<float>> glyphPositions;

    juce::Colour colour() const              { return fill.colour; }
    bool isGradient() const                  { return fill.isGradient(); }
    const juce::ColourGradient& gradient() const;

    /** The call's rectangle, path or image bounds mapped through callTransform and transform. */
    juce::Rectangle<float> deviceBounds() const;
};

const char* toString (DrawCall::Kind);

//==============================================================================
/** A graphics context that draws nothing and records every call it receives, with the fill, font,
    transform and clip in force, so tests can check what a paint routine asked for exactly.

    The clip is kept as a bounding rectangle in device space: good enough to tell whether a call
    was clipped and where, not a renderer.
*/
class RecordingGraphicsContext final : public juce::LowLevelGraphicsContext
{
public:
    explicit RecordingGraphicsContext (juce::Rectangle<int> initialClip = { 0, 0, 4096, 4096 });

    const std::vector<DrawCall>& getCalls() const noexcept   { return calls; }
    void clearCalls()                                        { calls.clear(); }

    /** The calls of one kind, in order. */
    std::vector<DrawCall> callsOfKind (DrawCall::Kind) const;

    /** How many saveState calls are waiting for their restoreState. */
    int getSavedStateDepth() const noexcept                  { return (int) stack.size() - 1; }
    const juce::FillType& getCurrentFill() const noexcept    { return state().fill; }
    juce::AffineTransform getCurrentTransform() const noexcept { return state().transform; }

    //==============================================================================
    bool isVectorDevice() const override                     { return false; }
    void setOrigin (juce::Point<int>) override;
    void addTransform (const juce::AffineTransform&) override;
    float getPhysicalPixelScaleFactor() const override;

    bool clipToRectangle (const juce::Rectangle<int>&) override;
    bool clipToRectangleList (const juce::RectangleList<int>&) override;
    void excludeClipRectangle (const juce::Rectangle<int>&) override;
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
    bool clipRegionIntersects (const juce::Rectangle<int>&) override;
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override;

    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer (float opacity) override;
    void endTransparencyLayer() override;

    void setFill (const juce::FillType&) override;
    void setOpacity (float) override;
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}

    void fillAll() override;
    void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawRect (const juce::Rectangle<float>&, float lineThickness) override;
    void strokePath (const juce::Path&, const juce::PathStrokeType&, const juce::AffineTransform&) override;
    void drawImage (const juce::Image&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;
    void drawLineWithThickness (const juce::Line<float>&, float lineThickness) override;

    void setFont (const juce::Font&) override;
    const juce::Font& getFont() override;
    void drawGlyphs (juce::Span<const juce::uint16>, juce::Span<const juce::Point<float>>,
                     const juce::AffineTransform&) override;

    void drawRoundedRectangle (const juce::Rectangle<float>&, float cornerSize, float lineThickness) override;
    void fillRoundedRectangle (const juce::Rectangle<float>&, float cornerSize) override;
    void drawEllipse (const juce::Rectangle<float>&, float lineThickness) override;
    void fillEllipse (const juce::Rectangle<float>&) override;

    uint64_t getFrameId() const override                     { return 0; }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::Rectangle<float> deviceClip;
        juce::FillType fill;
        juce::Font font { juce::FontOptions {} };
        bool isLayer = false;
    };

    State& state() noexcept                                  { return stack.back(); }
    const State& state() const noexcept                      { return stack.back(); }
    void intersectClip (juce::Rectangle<float> deviceArea);
    DrawCall& record (DrawCall::Kind);

    std::vector<State> stack;
    std::vector<DrawCall> calls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingGraphicsContext)
};

//==============================================================================
/** Runs a paint routine on a fresh recording context and returns what it drew. */
std::vector<DrawCall> recordDrawing (const std::function<void (juce::Graphics&)>& paint,
                                     juce::Rectangle<int> clip = { 0, 0, 4096, 4096 });

/** True when two glyph runs show the same glyphs at the same places in the same font, which is
    how a test can tell that the text it expects was drawn where and how it expects.
*/
bool sameGlyphRun (const DrawCall& a, const DrawCall& b, float tolerance = 0.01f);

} // namespace gatetest

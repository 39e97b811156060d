#include "editor/KestrunGateEditor.h"

#include "ui/Palette.h"

namespace kestrungate
{

namespace
{
    constexpr int editorWidth = 650;
    constexpr int editorHeight = 420;
    constexpr int tickIntervalMs = 16;

    constexpr int headerHeight = 50;
    constexpr int contentSideMargin = 18;
    constexpr int contentVerticalMargin = 20;
    constexpr int columnGap = 16;
    constexpr int knobSize = 114;
    constexpr int knobDrop = 12;
    constexpr int outputSideInset = 16;
    constexpr int outputVerticalInset = 20;
    constexpr int outputTopStrip = 28;
    constexpr int stateLabelHeight = 24;
    constexpr int meterToLabelGap = 16;
    constexpr int meterWidth = 68;

    constexpr int valueBoxWidth = 80;
    constexpr int valueBoxHeight = 24;

    // The columns' own hues, used only for their glows and captions.
    const std::array<juce::Colour, 3> columnAccents { juce::Colour (0xff49c6a5),
                                                      juce::Colour (0xffe16bff),
                                                      juce::Colour (0xff64c7ff) };

    //==============================================================================
    // The knob rules place the knobs in resized and their captions in paint, so a caption always
    // sits over the knob that the layout put there.

    /** A knob centred in the area and dropped a little, leaving room for its caption above. */
    juce::Rectangle<int> centredKnobBounds (juce::Rectangle<int> area)
    {
        return { area.getX() + (area.getWidth() - knobSize) / 2,
                 area.getY() + (area.getHeight() - knobSize) / 2 + knobDrop,
                 knobSize,
                 knobSize };
    }

    juce::Rectangle<int> topHalfKnobBounds (juce::Rectangle<int> area)
    {
        return centredKnobBounds (area.withHeight (area.getHeight() / 2));
    }

    /** With an odd height the bottom half is the taller one. */
    juce::Rectangle<int> bottomHalfKnobBounds (juce::Rectangle<int> area)
    {
        return centredKnobBounds (area.withTrimmedTop (area.getHeight() / 2));
    }

    void placeKnobPair (juce::Component& first, juce::Component& second, juce::Rectangle<int> area)
    {
        first.setBounds (topHalfKnobBounds (area));
        second.setBounds (bottomHalfKnobBounds (area));
    }

    //==============================================================================
    struct StateDisplay
    {
        const char* text;
        juce::Colour colour;
    };

    /** Anything that is not a known state reads as closed, so a stray value never shows garbage. */
    StateDisplay stateDisplayFor (GateState state)
    {
        switch (state)
        {
            case GateState::Open:    return { "OPEN", KestrunUI::Palette::gold };
            case GateState::Hold:    return { "HOLD", KestrunUI::Palette::accent.withAlpha ((juce::uint8) 0x99) };
            case GateState::Closing: return { "CLOSING", juce::Colours::white.withAlpha ((juce::uint8) 0x80) };
            case GateState::Closed:
            default:                 return { "CLOSED", juce::Colours::grey.withAlpha ((juce::uint8) 0x66) };
        }
    }

    //==============================================================================
    juce::Font titleFont()
    {
        return juce::Font (juce::FontOptions ({}, 15.0f, juce::Font::bold));
    }

    juce::Font captionFont()
    {
        return juce::Font (juce::FontOptions ({}, 10.5f, juce::Font::plain));
    }

    void drawColumnPanel (juce::Graphics& g, juce::Rectangle<int> area)
    {
        constexpr float cornerSize = 10.0f;
        const auto panel = area.toFloat();

        g.setColour (KestrunUI::Palette::panel);
        g.fillRoundedRectangle (panel, cornerSize);

        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x8c),
                                                 panel.getX(), panel.getY(),
                                                 juce::Colours::white.withAlpha ((juce::uint8) 0x04),
                                                 panel.getRight(), panel.getBottom(),
                                                 false));
        g.fillRoundedRectangle (panel, cornerSize);

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
        g.drawRoundedRectangle (panel.reduced (1.0f), cornerSize, 1.0f);
    }

    /** The glow starts at the border's inner edge and fades from the bottom-left corner. */
    void drawColumnGlow (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent)
    {
        const auto glow = area.toFloat().reduced (1.5f);

        juce::ColourGradient gradient (accent.withAlpha ((juce::uint8) 0x13),
                                       glow.getX(), glow.getBottom(),
                                       juce::Colours::transparentBlack,
                                       glow.getRight(), glow.getY(),
                                       false);
        gradient.addColour (0.45, accent.withAlpha ((juce::uint8) 0x08));
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (glow, 9.0f);
    }

    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour)
    {
        g.setFont (captionFont());
        g.setColour (colour.withAlpha ((juce::uint8) 0xb2));
        g.drawText (text, area, juce::Justification::centred, false);
    }

    /** A 16 px strip as wide as the knob, ending 9 px above its top. */
    void drawKnobCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> knobBounds, juce::Colour colour)
    {
        drawCaption (g, text, { knobBounds.getX(), knobBounds.getY() - 25, knobBounds.getWidth(), 16 }, colour);
    }
}

//==============================================================================
KestrunGateEditor::KestrunGateEditor (KestrunGateProcessor& p)
    : KestrunGateEditor (p, p.apvts)
{
}

KestrunGateEditor::KestrunGateEditor (KestrunGateProcessor& p, juce::AudioProcessorValueTreeState& parameters)
    : juce::AudioProcessorEditor (p),
      processorRef (p)
{
    setSize (editorWidth, editorHeight);

    lookAndFeel = std::make_unique<KestrunUI::KestrunLookAndFeel>();

    configureKnob (thresholdSlider);
    configureKnob (attackSlider);
    configureKnob (releaseSlider);

    addAndMakeVisible (thresholdSlider);
    addAndMakeVisible (attackSlider);
    addAndMakeVisible (releaseSlider);
    addAndMakeVisible (grMeter);

    // Until the first tick the label shows the snapshot's starting state in the accent colour.
    stateLabel.setText ("CLOSED", juce::dontSendNotification);
    stateLabel.setJustificationType (juce::Justification::centred);
    stateLabel.setColour (juce::Label::textColourId, KestrunUI::Palette::accent.withAlpha ((juce::uint8) 0xcc));
    stateLabel.setFont (juce::Font (juce::FontOptions ({}, 12.0f, juce::Font::bold)));
    addAndMakeVisible (stateLabel);

    // The attachments give each knob its parameter's range, text, default and current value.
    thresholdAttachment = std::make_unique<SliderAttachment> (parameters, "threshold", thresholdSlider);
    attackAttachment = std::make_unique<SliderAttachment> (parameters, "attack", attackSlider);
    releaseAttachment = std::make_unique<SliderAttachment> (parameters, "release", releaseSlider);

    startTimer (tickIntervalMs);

    resized();
}

KestrunGateEditor::~KestrunGateEditor()
{
    stopTimer();

    // No component may still refer to the look-and-feel when it goes.
    thresholdSlider.setLookAndFeel (nullptr);
    attackSlider.setLookAndFeel (nullptr);
    releaseSlider.setLookAndFeel (nullptr);
    lookAndFeel.reset();
}

void KestrunGateEditor::configureKnob (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, valueBoxWidth, valueBoxHeight);

    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxHighlightColourId, KestrunUI::Palette::accent.withAlpha ((juce::uint8) 0x66));

    // A plain drag is absolute; holding Shift switches to fine, velocity-based dragging.
    slider.setVelocityBasedMode (false);
    slider.setVelocityModeParameters (0.35, 1, 0.0, true, juce::ModifierKeys::shiftModifier);

    slider.setLookAndFeel (lookAndFeel.get());
}

void KestrunGateEditor::timerCallback()
{
    // The two loads may come from different blocks; a display tolerates that.
    const auto& snapshot = processorRef.meterSnapshot;
    const auto gainReductionDb = snapshot.getGainReductionDb();
    const auto state = snapshot.getState();

    grMeter.setValueDb (gainReductionDb);

    const auto display = stateDisplayFor (state);
    stateLabel.setColour (juce::Label::textColourId, display.colour);
    stateLabel.setText (display.text, juce::dontSendNotification);

    // The meter never repaints itself; this repaint is what redraws it.
    repaint();
}

//==============================================================================
void KestrunGateEditor::resized()
{
    auto bounds = getLocalBounds();
    headerArea = bounds.removeFromTop (headerHeight);

    auto content = bounds.reduced (contentSideMargin, contentVerticalMargin);

    // Whatever the division leaves over stays empty at the right. Never negative, so a window too
    // narrow for the gaps gets empty columns rather than inverted ones.
    const auto columnWidth = juce::jmax (0, (content.getWidth() - 2 * columnGap) / 3);

    for (size_t i = 0; i < columnAreas.size(); ++i)
    {
        if (i > 0)
            content.removeFromLeft (columnGap);

        columnAreas[i] = content.removeFromLeft (columnWidth);
    }

    thresholdSlider.setBounds (centredKnobBounds (columnAreas[0]));
    placeKnobPair (attackSlider, releaseSlider, columnAreas[1]);

    // The top strip of the output column stays empty: its caption is painted there.
    auto inner = columnAreas[2].reduced (outputSideInset, outputVerticalInset);
    inner.removeFromTop (outputTopStrip);
    stateLabel.setBounds (inner.removeFromBottom (stateLabelHeight));
    inner.removeFromBottom (meterToLabelGap);
    grMeter.setBounds (inner.getX() + (inner.getWidth() - meterWidth) / 2, inner.getY(), meterWidth, inner.getHeight());
}

//==============================================================================
void KestrunGateEditor::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    g.fillAll (KestrunUI::Palette::panel);

    // Transparent at the centre, darkest where the corners lie.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, width * 0.5f, height * 0.5f,
                                             juce::Colours::black.withAlpha ((juce::uint8) 0xa6), 0.0f, 0.0f,
                                             true));
    g.fillAll();

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
    g.fillRect (headerArea.withTop (headerArea.getBottom() - 1));

    // Every panel is complete before any glow, so a glow is never covered by a neighbour's panel.
    for (const auto& column : columnAreas)
        drawColumnPanel (g, column);

    for (size_t i = 0; i < columnAreas.size(); ++i)
        drawColumnGlow (g, columnAreas[i], columnAccents[i]);

    auto drawCornerDot = [&g] (juce::Point<float> centre)
    {
        g.setColour (KestrunUI::Palette::cornerDot);
        g.fillEllipse (centre.x - 4.0f, centre.y - 4.0f, 8.0f, 8.0f);
    };

    // Each dot's centre lies 12 px in from the two nearest edges.
    const auto inset = getLocalBounds().toFloat().reduced (8.0f);
    const auto left = inset.getX() + 4.0f;
    const auto right = inset.getRight() - 4.0f;
    const auto top = inset.getY() + 4.0f;
    const auto bottom = inset.getBottom() - 4.0f;
    drawCornerDot ({ left, top });
    drawCornerDot ({ right, top });
    drawCornerDot ({ left, bottom });
    drawCornerDot ({ right, bottom });

    // The title: a dark shadow pass, then the main pass 1 px up and to the left.
    g.setFont (titleFont());
    const juce::Rectangle<int> title { headerArea.getX() + 16,
                                       headerArea.getY() + 17,
                                       juce::jmax (0, headerArea.getWidth() - 32),
                                       juce::jmax (0, headerArea.getHeight() - 17) };
    const juce::Rectangle<int> suffix { title.getX() + 74, title.getY(), juce::jmax (0, title.getWidth() - 74), title.getHeight() };

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    g.drawText ("KESTRUN", title, juce::Justification::left, false);
    g.drawText ("// GATE", suffix, juce::Justification::left, false);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
    g.drawText ("KESTRUN", title.translated (-1, -1), juce::Justification::left, false);
    g.setColour (KestrunUI::Palette::accent);
    g.drawText ("// GATE", suffix.translated (-1, -1), juce::Justification::left, false);

    drawKnobCaption (g, "THRESHOLD", centredKnobBounds (columnAreas[0]), columnAccents[0]);
    drawKnobCaption (g, "ATTACK", topHalfKnobBounds (columnAreas[1]), columnAccents[1]);
    drawKnobCaption (g, "RELEASE", bottomHalfKnobBounds (columnAreas[1]), columnAccents[1]);

    const auto& output = columnAreas[2];
    drawCaption (g, "OUTPUT", { output.getX(), output.getY() + 8, output.getWidth(), 16 }, columnAccents[2]);
}

} // namespace kestrungate

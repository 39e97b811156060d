/*
 * Tests KestrunLookAndFeel by recording the drawing calls its methods make, through
 * gatetest::recordDrawing, and checking each call's kind, area, colour and thickness in the order
 * they come. Text is not checked by fixed glyph positions: a reference run is recorded from the
 * framework's own drawText or drawFittedText with the same font and area, and sameGlyphRun
 * compares the two. MenuItem bundles every argument of drawPopupMenuItem with plain defaults, and
 * drawItem records one item, so each popup-menu case states only what it changes. Each test builds
 * its own look-and-feel, so the knob image cache and colours never carry over between tests.
 */
#include "ui/KestrunLookAndFeel.h"
#include "ui/Palette.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using KestrunUI::KestrunLookAndFeel;
using gatetest::DrawCall;
using Kind = gatetest::DrawCall::Kind;

namespace
{
    // The value the first test expects from accentColourId; the button, menu and combo-box tests
    // reuse it as the expected ARGB.
    constexpr juce::uint32 accent = 0xffe6a532;

    juce::Font popupMenuFont (const juce::LookAndFeel& lookAndFeel)
    {
        // A plain 17-high font taken through the look-and-feel's default metrics; the reference
        // glyph runs and width measurements only match what the kit draws while its popup-menu
        // font is built the same way.
        return juce::Font (lookAndFeel.withDefaultMetrics (juce::FontOptions ({}, 17.0f, juce::Font::plain)));
    }

    /** The glyph run that drawFittedText lays out for the text, for comparison with what was drawn. */
    DrawCall fittedText (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification)
    {
        const auto calls = gatetest::recordDrawing ([&] (juce::Graphics& g)
        {
            g.setFont (font);
            // At most one line, so a text too long for the area is squeezed and cut on one line
            // rather than wrapped.
            g.drawFittedText (text, area, justification, 1);
        });

        // An empty recording gives a default DrawCall, so a comparison against it fails instead of
        // reading past an empty vector.
        return calls.empty() ? DrawCall {} : calls.front();
    }

    struct MenuItem
    {
        // Defaults give an ordinary active item 200 by 24 with the text "Copy" and no shortcut,
        // icon or own colour.
        juce::Rectangle<int> area { 0, 0, 200, 24 };
        bool isSeparator = false, isActive = true, isHighlighted = false, isTicked = false, hasSubMenu = false;
        juce::String text = "Copy", shortcut;
        const juce::Drawable* icon = nullptr;
        // Left empty, the item passes a null colour pointer and the look-and-feel picks its own
        // text colour.
        std::optional<juce::Colour> colour;
    };

    std::vector<DrawCall> drawItem (KestrunLookAndFeel& lookAndFeel, const MenuItem& item)
    {
        return gatetest::recordDrawing ([&] (juce::Graphics& g)
        {
            lookAndFeel.drawPopupMenuItem (g, item.area, item.isSeparator, item.isActive, item.isHighlighted,
                                           item.isTicked, item.hasSubMenu, item.text, item.shortcut, item.icon,
                                           item.colour ? &*item.colour : nullptr);
        });
    }
} // namespace

//==============================================================================
// The three IDs of the kit, and every colour of the framework's own scheme exactly as a plain
// juce::LookAndFeel_V4 has it: the kit adds colours and changes none.
TEST (KestrunLookAndFeel, ColourIdsAfterConstruction)
{
    KestrunLookAndFeel lookAndFeel;
    EXPECT_ARGB (lookAndFeel.findColour (KestrunLookAndFeel::backgroundColourId), 0xff050505);
    EXPECT_ARGB (lookAndFeel.findColour (KestrunLookAndFeel::accentColourId), 0xffe6a532);
    EXPECT_ARGB (lookAndFeel.findColour (KestrunLookAndFeel::textColourId), 0xffffffff);
    // The IDs are checked as numbers as well, so any renumbering shows up.
    EXPECT_EQ ((int) KestrunLookAndFeel::backgroundColourId, 0x2000100);
    EXPECT_EQ ((int) KestrunLookAndFeel::accentColourId, 0x2000101);
    EXPECT_EQ ((int) KestrunLookAndFeel::textColourId, 0x2000102);

    juce::LookAndFeel_V4 framework;
    int compared = 0;

    // The framework's colour IDs live in 0x1000000 and up.
    for (int id = 0x1000000; id < 0x1010000; ++id)
    {
        // Both must agree on which IDs in the range are specified, so the kit neither drops a
        // framework colour nor defines a new one there.
        EXPECT_EQ (lookAndFeel.isColourSpecified (id), framework.isColourSpecified (id)) << std::hex << id;

        if (framework.isColourSpecified (id))
        {
            EXPECT_EQ (lookAndFeel.findColour (id), framework.findColour (id)) << std::hex << id;
            ++compared;
        }
    }

    // Without this, a range holding no framework colours would pass every check without comparing
    // anything.
    EXPECT_GT (compared, 100) << "the framework's scheme was not found where expected";
}

//==============================================================================
// Only the toggle state and a mouse button held on the button light it; the colour the framework
// passes, its flags, the button's colour IDs and its enablement change nothing.
TEST (KestrunLookAndFeelButtons, BackgroundAndTextByToggleState)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool toggled, enabled, highlightedFlag, downFlag;
        // innerFill and accentOutline say which of the two optional calls the case expects;
        // textColour is the expected ARGB of the label.
        bool innerFill;
        bool accentOutline;
        juce::uint32 textColour;
    };

    // In the 4-high case the inset fill would be 4 - 4 = 0 high, so only the accent outline is
    // added.
    const Case cases[] = {
        { "idle",                                   80, 24, false, true,  false, false, false, false, 0x66ffffff },
        { "framework flags and colours ignored",    80, 24, false, true,  true,  true,  false, false, 0x66ffffff },
        { "toggled",                                80, 24, true,  true,  false, false, true,  true,  accent },
        { "toggled and disabled",                   80, 24, true,  false, false, false, true,  true,  accent },
        { "toggled, 4 high: no room for the fill",  80, 4,  true,  true,  false, false, false, true,  accent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KestrunLookAndFeel lookAndFeel;
        juce::TextButton button ("Bypass");
        button.setSize (c.width, c.height);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        // Red and green are set on the button, and red is also passed, only to show that none of
        // them reaches the drawing.
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::green);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::green);

        const auto w = (float) c.width, h = (float) c.height;
        const auto background = gatetest::recordDrawing ([&] (juce::Graphics& g)
        {
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, c.highlightedFlag, c.downFlag);
        });

        // Body and two edges are always drawn; for example, toggled at 80 by 24 gives 3 + 1 + 1 =
        // 5 calls, and toggled at 4 high gives 4.
        const auto expectedCount = 3u + (c.innerFill ? 1u : 0u) + (c.accentOutline ? 1u : 0u);
        ASSERT_EQ (background.size(), expectedCount) << gatetest::describe (background);

        EXPECT_EQ (background[0].kind, Kind::fillRoundedRectangle);
        gatetest::expectRectNear (background[0].area, { 0.0f, 0.0f, w, h });
        EXPECT_FLOAT_EQ (background[0].cornerSize, 4.0f);
        EXPECT_ARGB (background[0].colour(), 0xff0a0a0a);

        // The edges are the full-size rectangle shifted half a pixel, not a shrunk one.
        const std::pair<juce::Rectangle<float>, juce::uint32> edges[] = {
            { { 0.5f, 0.5f, w, h }, 0xcc000000 },
            { { -0.5f, -0.5f, w, h }, 0x14ffffff },
        };

        for (size_t i = 0; i < 2; ++i)
        {
            const auto& edge = background[1 + i];
            EXPECT_EQ (edge.kind, Kind::drawRoundedRectangle);
            gatetest::expectRectNear (edge.area, edges[i].first);
            EXPECT_FLOAT_EQ (edge.cornerSize, 4.0f);
            EXPECT_FLOAT_EQ (edge.thickness, 1.0f);
            EXPECT_ARGB (edge.colour(), edges[i].second);
        }

        if (c.innerFill)
        {
            // Inset by 2 on each side: for 80 by 24 this is (2, 2, 76, 20), with corners one
            // smaller than the body's.
            const auto& inner = background[3];
            EXPECT_EQ (inner.kind, Kind::fillRoundedRectangle);
            gatetest::expectRectNear (inner.area, { 2.0f, 2.0f, w - 4.0f, h - 4.0f });
            EXPECT_FLOAT_EQ (inner.cornerSize, 3.0f);
            EXPECT_ARGB (inner.colour(), 0x33e6a532);
        }

        if (c.accentOutline)
        {
            // Taken from the back, so the index holds whether or not the inner fill came before
            // it.
            const auto& outline = background.back();
            EXPECT_EQ (outline.kind, Kind::drawRoundedRectangle);
            gatetest::expectRectNear (outline.area, { 0.0f, 0.0f, w, h });
            EXPECT_FLOAT_EQ (outline.cornerSize, 4.0f);
            EXPECT_FLOAT_EQ (outline.thickness, 1.0f);
            EXPECT_ARGB (outline.colour(), accent);
        }

        const auto text = gatetest::recordDrawing ([&] (juce::Graphics& g)
        {
            lookAndFeel.drawButtonText (g, button, c.highlightedFlag, c.downFlag);
        });

        ASSERT_EQ (text.size(), 1u) << gatetest::describe (text);
        EXPECT_ARGB (text[0].colour(), c.textColour);
        EXPECT_FLOAT_EQ (text[0].font.getHeight(), 12.0f);

        // The reference run is a 12-high font laid out centred over the whole button, which is
        // what the kit's label must match.
        const auto expected = gatetest::recordDrawing ([&] (juce::Graphics& g)
        {
            g.setFont (12.0f);
            g.drawText ("Bypass", juce::Rectangle<float> (w, h), juce::Justification::centred, false);
        });

        ASSERT_EQ (expected.size(), 1u);
        EXPECT_TRUE (gatetest::sameGlyphRun (text[0], expected[0]));
    }
}

//==============================================================================
TEST (KestrunLookAndFeelPopupMenu, BackgroundAndBorder)
{
    KestrunLookAndFeel lookAndFeel;
    const auto calls = gatetest::recordDrawing ([&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuBackground (g, 200, 100); },
                                                { 0, 0, 200, 100 });

    // A fill of the whole menu, then a 1-pixel border over the full 200 by 100 area.
    ASSERT_EQ (calls.size(), 2u) << gatetest::describe (calls);
    EXPECT_EQ (calls[0].kind, Kind::fillAll);
    EXPECT_ARGB (calls[0].colour(), 0xff050505);
    EXPECT_EQ (calls[1].kind, Kind::drawRect);
    gatetest::expectRectNear (calls[1].area, { 0.0f, 0.0f, 200.0f, 100.0f });
    EXPECT_FLOAT_EQ (calls[1].thickness, 1.0f);
    EXPECT_ARGB (calls[1].colour(), 0x33ffffff);
}

// An item 200 wide: the text from x 10 for 154 pixels, the shortcut from x 100 to 190 and the
// sub-menu triangle from x 185 to 191, all in the item's text colour. Both texts are too long for
// their areas, so where they are squeezed and cut shows the areas' widths too.
TEST (KestrunLookAndFeelPopupMenu, ItemLayout)
{
    KestrunLookAndFeel lookAndFeel;
    MenuItem item;
    item.area = { 0, 30, 200, 24 };
    item.text = "Copy the selected text";
    item.shortcut = "Ctrl+Shift+Backspace";
    item.hasSubMenu = true;

    const auto calls = drawItem (lookAndFeel, item);
    ASSERT_EQ (calls.size(), 3u) << gatetest::describe (calls);

    const auto font = popupMenuFont (lookAndFeel);
    // Both texts must be wider than their areas, or squeezing and cutting would not reveal the
    // areas' widths.
    ASSERT_GT (juce::GlyphArrangement::getStringWidth (font, item.text), 154.0f);
    ASSERT_GT (juce::GlyphArrangement::getStringWidth (font, item.shortcut), 90.0f);
    // The text area ends at 10 + 154 = 164; the shortcut's runs from 100 to 190, right-justified.
    EXPECT_TRUE (gatetest::sameGlyphRun (calls[0], fittedText (font, item.text, { 10, 30, 154, 24 }, juce::Justification::centredLeft)));
    EXPECT_TRUE (gatetest::sameGlyphRun (calls[1], fittedText (font, item.shortcut, { 100, 30, 90, 24 }, juce::Justification::centredRight)));

    const auto& arrow = calls[2];
    EXPECT_EQ (arrow.kind, Kind::fillPath);
    EXPECT_TRUE (arrow.callTransform.isIdentity());
    // Centred on the item's middle row, 30 + 24 / 2 = 42, so 8 high it spans 38 to 46.
    gatetest::expectRectNear (arrow.area, { 185.0f, 38.0f, 6.0f, 8.0f });
    // (190, 42) lies near the tip on the centre row; (190, 39) lies beside the tip, where a
    // right-pointing triangle has narrowed away.
    EXPECT_TRUE (arrow.path.contains (190.0f, 42.0f)) << "the triangle points right";
    EXPECT_FALSE (arrow.path.contains (190.0f, 39.0f));

    for (const auto& call : calls)
        EXPECT_ARGB (call.colour(), 0xb2ffffff) << toString (call.kind);
}

// A separator is a single line on the area's centre row (integer division) and nothing else.
TEST (KestrunLookAndFeelPopupMenu, SeparatorIsOneLine)
{
    KestrunLookAndFeel lookAndFeel;

    for (const auto& area : { juce::Rectangle<int> (0, 0, 200, 11), juce::Rectangle<int> (7, 40, 120, 10) })
    {
        MenuItem item;
        item.area = area;
        item.isSeparator = true;
        // Highlight, sub-menu and shortcut are set to show that a separator ignores them.
        item.isHighlighted = true;
        item.hasSubMenu = true;
        item.shortcut = "Ctrl+X";

        const auto calls = drawItem (lookAndFeel, item);
        ASSERT_EQ (calls.size(), 1u) << gatetest::describe (calls);
        EXPECT_EQ (calls[0].kind, Kind::drawLine);
        // For (0, 0, 200, 11) this gives 0 + 11 / 2 = 5; for (7, 40, 120, 10) it gives 45, with
        // the line from x 7 to 127.
        const auto y = (float) (area.getY() + area.getHeight() / 2);
        gatetest::expectPointNear (calls[0].line.getStart(), { (float) area.getX(), y });
        gatetest::expectPointNear (calls[0].line.getEnd(), { (float) area.getRight(), y });
        EXPECT_FLOAT_EQ (calls[0].thickness, 1.0f);
        EXPECT_ARGB (calls[0].colour(), 0x2effffff);
    }
}

// Inactive items get their colour's alpha replaced by 0x59, not multiplied; highlighting only
// adds the background; ticks and icons are not drawn.
TEST (KestrunLookAndFeelPopupMenu, ItemColours)
{
    struct Case
    {
        const char* name;
        MenuItem item;
        juce::uint32 textColour;
    };

    const auto make = [] (bool active, bool highlighted, std::optional<juce::Colour> colour)
    {
        MenuItem item;
        item.isActive = active;
        item.isHighlighted = highlighted;
        item.colour = colour;
        return item;
    };

    const Case cases[] = {
        { "plain",                     make (true,  false, std::nullopt),                    0xb2ffffff },
        { "inactive",                  make (false, false, std::nullopt),                    0x59ffffff },
        { "own colour",                make (true,  false, juce::Colour (0xff00ff00)),       0xff00ff00 },
        { "inactive with own colour",  make (false, false, juce::Colour (0xff00ff00)),       0x5900ff00 },
        { "inactive, translucent own", make (false, false, juce::Colour (0x2000ff00)),       0x5900ff00 },
        { "highlighted",               make (true,  true,  std::nullopt),                    0xb2ffffff },
        { "highlighted and inactive",  make (false, true,  std::nullopt),                    0x59ffffff },
    };

    KestrunLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto calls = drawItem (lookAndFeel, c.item);
        // A highlighted item gets one extra call, its background fill, drawn before the text.
        ASSERT_EQ (calls.size(), c.item.isHighlighted ? 2u : 1u) << gatetest::describe (calls);

        if (c.item.isHighlighted)
        {
            EXPECT_EQ (calls[0].kind, Kind::fillRect);
            gatetest::expectRectNear (calls[0].area, c.item.area.toFloat());
            // The accent at a low alpha across the item's full area.
            EXPECT_ARGB (calls[0].colour(), 0x1fe6a532);
        }

        EXPECT_EQ (calls.back().kind, Kind::drawGlyphs);
        EXPECT_ARGB (calls.back().colour(), c.textColour);
    }

    // A ticked item with an icon must draw the same single glyph run as a plain one.
    juce::DrawableRectangle icon;
    MenuItem decorated;
    decorated.isTicked = true;
    decorated.icon = &icon;
    const auto plain = drawItem (lookAndFeel, MenuItem {});
    const auto ticked = drawItem (lookAndFeel, decorated);
    ASSERT_EQ (plain.size(), 1u);
    ASSERT_EQ (ticked.size(), 1u) << gatetest::describe (ticked);
    EXPECT_TRUE (gatetest::sameGlyphRun (plain[0], ticked[0]));
}

// Items too narrow for their text draw none; an empty text draws nothing at all.
TEST (KestrunLookAndFeelPopupMenu, NarrowItemsAndEmptyText)
{
    KestrunLookAndFeel lookAndFeel;

    // Pairs of item width and expected number of calls: the text first appears between 46 and 47
    // wide; zero and negative widths draw nothing.
    const std::pair<int, size_t> widths[] = { { 46, 0 }, { 47, 1 }, { 0, 0 }, { -30, 0 } };

    for (const auto& [width, numTexts] : widths)
    {
        MenuItem item;
        item.area = { 0, 0, width, 24 };
        EXPECT_EQ (drawItem (lookAndFeel, item).size(), numTexts) << "width " << width;
    }

    MenuItem empty;
    empty.text = {};
    // The default 200-wide item, so only the missing text explains drawing nothing.
    EXPECT_TRUE (drawItem (lookAndFeel, empty).empty());
}

TEST (KestrunLookAndFeelPopupMenu, IdealItemSizes)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool isSeparator;
        int standardHeight;
        int width, height;  // width -1: the measured text plus 80
    };

    const Case cases[] = {
        { "separator, standard 0",   "x",       true,  0,   50, 10 },
        { "separator, standard 30",  "x",       true,  30,  50, 10 },
        { "item, standard 0",        "Paste",   false, 0,   -1, 24 },
        { "item, standard -5",       "Paste",   false, -5,  -1, 24 },
        { "item, standard 30",       "Paste",   false, 30,  -1, 30 },
        { "empty text",              {},        false, 0,   80, 24 },
    };

    KestrunLookAndFeel lookAndFeel;
    // Rounded up, as the ideal width is expected to be a whole number at least as wide as the
    // text.
    const auto measured = (int) std::ceil (juce::GlyphArrangement::getStringWidth (popupMenuFont (lookAndFeel), "Paste"));
    ASSERT_GT (measured, 10) << "no font to measure with";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Outputs start at -100, so a value the method leaves unwritten cannot pass as a real one.
        int width = -100, height = -100;
        lookAndFeel.getIdealPopupMenuItemSize (c.text, c.isSeparator, c.standardHeight, width, height);
        // Separators are 50 by 10 whatever the standard height; items with standard height 0 or -5
        // get 24, and 30 is taken as given.
        EXPECT_EQ (width, c.width < 0 ? measured + 80 : c.width);
        EXPECT_EQ (height, c.height);
    }
}

//==============================================================================
// A 100 x 30 box: panel body, faint outline, the accent arrow with corners (80, 12), (88, 12) and
// (84, 18), and its label at (2, 2, 76, 26) in white at 0xb2, centred, 12 high and bold.
TEST (KestrunLookAndFeelComboBox, BodyArrowAndLabel)
{
    KestrunLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setSize (100, 30);

    const auto calls = gatetest::recordDrawing ([&] (juce::Graphics& g)
    {
        // Area 100 by 30 with the button down and the button area (70, 0, 30, 30); the arrow lands
        // at (80, 12), inside that button area.
        lookAndFeel.drawComboBox (g, 100, 30, true, 70, 0, 30, 30, box);
    });

    ASSERT_EQ (calls.size(), 3u) << gatetest::describe (calls);
    EXPECT_EQ (calls[0].kind, Kind::fillRoundedRectangle);
    gatetest::expectRectNear (calls[0].area, { 0.0f, 0.0f, 100.0f, 30.0f });
    EXPECT_FLOAT_EQ (calls[0].cornerSize, 4.0f);
    EXPECT_ARGB (calls[0].colour(), 0xff0d0d0d);

    EXPECT_EQ (calls[1].kind, Kind::drawRoundedRectangle);
    gatetest::expectRectNear (calls[1].area, { 0.0f, 0.0f, 100.0f, 30.0f });
    EXPECT_FLOAT_EQ (calls[1].cornerSize, 4.0f);
    EXPECT_FLOAT_EQ (calls[1].thickness, 1.0f);
    EXPECT_ARGB (calls[1].colour(), 0x33ffffff);

    const auto& arrow = calls[2];
    EXPECT_EQ (arrow.kind, Kind::fillPath);
    EXPECT_TRUE (arrow.callTransform.isIdentity());
    EXPECT_ARGB (arrow.colour(), accent);
    gatetest::expectRectNear (arrow.area, { 80.0f, 12.0f, 8.0f, 6.0f });
    // (84, 17) is just above the bottom tip; (81, 17) is near the bottom-left, outside the
    // downward-pointing triangle.
    EXPECT_TRUE (arrow.path.contains (84.0f, 17.0f)) << "the triangle points down";
    EXPECT_FALSE (arrow.path.contains (81.0f, 17.0f));

    // The label is inset 2 on every side and kept clear of 22 pixels on the right: 100 - 24 = 76
    // wide and 30 - 4 = 26 high; at 24 wide and at 10 by 3 the results would be negative and
    // become 0.
    const struct
    {
        int width, height;
        juce::Rectangle<int> label;
    } layouts[] = {
        { 100, 30, { 2, 2, 76, 26 } },
        { 24, 30, { 2, 2, 0, 26 } },
        { 10, 3, { 2, 2, 0, 0 } },
    };

    for (const auto& layout : layouts)
    {
        juce::ComboBox sized;
        juce::Label label;
        sized.setSize (layout.width, layout.height);
        lookAndFeel.positionComboBoxText (sized, label);

        EXPECT_EQ (label.getBounds(), layout.label) << layout.width << " x " << layout.height;
        EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
        // The label's colour and the box's own text colour are both set to white at 0xb2.
        EXPECT_ARGB (label.findColour (juce::Label::textColourId), 0xb2ffffff);
        EXPECT_ARGB (sized.findColour (juce::ComboBox::textColourId), 0xb2ffffff);
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 12.0f);
        EXPECT_TRUE (label.getFont().isBold());
    }
}

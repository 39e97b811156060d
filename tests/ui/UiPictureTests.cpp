/*
 * Renders knobs, VerticalGRMeter meters, a popup menu, and two buttons with a combo box onto
 * canvases filled with the palette's panel colour, and writes each as a PNG under the ui subfolder
 * of the test output folder. Each test paints real components through paintComponentAt, which
 * shifts the origin and clips so that several components sit side by side on one image.
 * writePicture then saves the PNG and reloads it. The only checks on the output are that the file
 * opens, the PNG is written, and it reads back at the image's size.
 */
#include "ui/KestrunLookAndFeel.h"
#include "ui/Palette.h"
#include "ui/UiTestHelpers.h"
#include "ui/VerticalGRMeter.h"

#include <gtest/gtest.h>

// Pictures of the kit for a person to look at, written into the build tree. Fonts differ between
// machines, so nothing here is compared against a stored picture.
namespace
{
    // Every picture starts filled with Palette::panel, so a component that paints only part of its
    // bounds shows against a known background.
    juce::Image canvas (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (KestrunUI::Palette::panel);
        return image;
    }

    void paintComponentAt (juce::Graphics& g, juce::Component& component, juce::Point<int> origin)
    {
        // ScopedSaveState restores the origin and clip when the function returns, so the next
        // component in a loop is placed from the image's corner and not from the previous offset.
        const juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (origin);
        // Clipping to the local bounds keeps a component that paints past its size from spilling
        // into its neighbour's cell.
        g.reduceClipRegion (component.getLocalBounds());
        component.paintEntireComponent (g, true);
    }

    void writePicture (const juce::Image& image, const juce::String& name)
    {
        const auto file = gatetest::testOutputFolder ("ui").getChildFile (name);
        // Removing any earlier file first means a failed write cannot leave an old picture in
        // place for the read-back to accept.
        file.deleteFile();

        {
            // The stream lives in its own scope, so it is flushed and closed before the file is
            // read back below.
            juce::FileOutputStream stream (file);
            // In a void helper, ASSERT returns only from writePicture, failing the test and
            // skipping the read-back.
            ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
            juce::PNGImageFormat png;
            ASSERT_TRUE (png.writeImageToStream (image, stream));
        }

        const auto readBack = juce::ImageFileFormat::loadFrom (file);
        // Comparing bounds checks only that the PNG decodes at the same width and height; no
        // pixels are compared.
        EXPECT_EQ (readBack.getBounds(), image.getBounds()) << file.getFullPathName();
    }
} // namespace

TEST (UiPictures, KnobsAtSeveralPositions)
{
    KestrunUI::KestrunLookAndFeel lookAndFeel;
    // Five values across the -72 to 0 range set below, with both ends included.
    const double values[] = { -72.0, -56.0, -40.0, -20.0, 0.0 };
    // Knob i starts at x = 10 + 124 i and is 114 wide, so the last knob spans 506 to 620 of the
    // 640 pixel wide image.
    auto image = canvas (20 + 124 * 5, 110);

    {
        juce::Graphics g (image);

        for (int i = 0; i < 5; ++i)
        {
            juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            slider.setLookAndFeel (&lookAndFeel);
            slider.setRange (-72.0, 0.0);
            slider.setDoubleClickReturnValue (true, -40.0);
            slider.setValue (values[i], juce::dontSendNotification);
            slider.setSize (114, 90);
            paintComponentAt (g, slider, { 10 + 124 * i, 10 });
            // Detaching before the slider is destroyed at the end of each iteration leaves no
            // component still using lookAndFeel when it is destroyed after the loop.
            slider.setLookAndFeel (nullptr);
        }
    }

    writePicture (image, "knobs.png");
}

TEST (UiPictures, MeterAtZeroTwelveAndTwentyFourDb)
{
    // Three 68 wide meters at 78 pixel steps with a 10 pixel margin: 20 + 78 × 3 = 254 wide and
    // 222 + 20 high.
    auto image = canvas (20 + 78 * 3, 242);

    {
        juce::Graphics g (image);
        int i = 0;

        for (const auto valueDb : { 0.0f, 12.0f, 24.0f })
        {
            KestrunUI::Meters::VerticalGRMeter meter;
            meter.setSize (68, 222);
            meter.setValueDb (valueDb);
            // i++ moves to the next cell after the current one is used, so the meters sit at x 10,
            // 88 and 166.
            paintComponentAt (g, meter, { 10 + 78 * i++, 10 });
        }
    }

    writePicture (image, "meter.png");
}

TEST (UiPictures, PopupMenu)
{
    KestrunUI::KestrunLookAndFeel lookAndFeel;

    // One row of the menu, holding the arguments that drawPopupMenuItem takes for it.
    struct Item
    {
        juce::String text, shortcut;
        bool isSeparator, isActive, isHighlighted, hasSubMenu;
        std::optional<juce::Colour> colour;
    };

    const juce::Colour green (0xff40c040);
    // The rows cover inactive, highlighted, plain, separator and submenu items, plus an item with
    // its own text colour shown both active and inactive.
    const Item items[] = {
        { "Cut",                  "Ctrl+X", false, false, false, false, std::nullopt },
        { "Copy",                 "Ctrl+C", false, true,  true,  false, std::nullopt },
        { "Paste",                "Ctrl+V", false, true,  false, false, std::nullopt },
        { {},                     {},       true,  true,  false, false, std::nullopt },
        { "Select All",           "Ctrl+A", false, true,  false, false, std::nullopt },
        { "Edit more",            {},       false, true,  false, true,  std::nullopt },
        { "Own colour",           {},       false, true,  false, false, green },
        { "Own colour, inactive", {},       false, false, false, false, green },
    };

    constexpr int standardHeight = 0;
    int width = 0, height = 0;
    std::vector<int> heights;

    // Every row's ideal size is measured first. The widest row sets the width shared by all rows,
    // and the heights are summed so the background and canvas fit the whole menu.
    for (const auto& item : items)
    {
        int w = 0, h = 0;
        lookAndFeel.getIdealPopupMenuItemSize (item.text, item.isSeparator, standardHeight, w, h);
        width = std::max (width, w);
        heights.push_back (h);
        height += h;
    }

    auto image = canvas (width + 20, height + 20);

    {
        juce::Graphics g (image);
        // A 10 pixel margin on every side, matching the 20 added to the canvas size.
        g.setOrigin ({ 10, 10 });
        lookAndFeel.drawPopupMenuBackground (g, width, height);

        int y = 0;

        for (size_t i = 0; i < std::size (items); ++i)
        {
            const auto& item = items[i];
            // Each row gets its own measured height at the running y. The fixed false is the
            // ticked flag, and the colour pointer stays null unless the row has its own colour.
            lookAndFeel.drawPopupMenuItem (g, { 0, y, width, heights[i] }, item.isSeparator, item.isActive,
                                           item.isHighlighted, false, item.hasSubMenu, item.text, item.shortcut,
                                           nullptr, item.colour ? &*item.colour : nullptr);
            y += heights[i];
        }
    }

    writePicture (image, "popup-menu.png");
}

TEST (UiPictures, ButtonsAndComboBox)
{
    KestrunUI::KestrunLookAndFeel lookAndFeel;
    auto image = canvas (360, 50);

    {
        juce::Graphics g (image);

        juce::TextButton idle ("IDLE"), toggled ("TOGGLED");
        // Only the toggle state differs between the two buttons.
        toggled.setToggleState (true, juce::dontSendNotification);

        juce::ComboBox box;
        box.addItem ("Hard knee", 1);
        // Selecting the only item makes the box show its text instead of appearing empty.
        box.setSelectedId (1, juce::dontSendNotification);

        int x = 10;

        // The casts give the initializer list a single element type, so the three different
        // components can be looped over.
        for (juce::Component* component : { static_cast<juce::Component*> (&idle), static_cast<juce::Component*> (&toggled),
                                            static_cast<juce::Component*> (&box) })
        {
            component->setLookAndFeel (&lookAndFeel);
            // The combo box is 130 wide and the buttons 90, all 30 high; x then moves past each
            // one by its width plus 10.
            component->setSize (component == &box ? 130 : 90, 30);
            paintComponentAt (g, *component, { x, 10 });
            x += component->getWidth() + 10;
            component->setLookAndFeel (nullptr);
        }
    }

    writePicture (image, "buttons-and-combo-box.png");
}

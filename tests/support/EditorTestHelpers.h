#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>

/** Painting without a display: into software images, the same pixels every run. */
namespace edittest
{
    /** A width by height ARGB image, cleared to transparent, after draw has painted into it. */
    inline juce::Image paintedImage (int width, int height, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

        {
            juce::Graphics g (image);
            draw (g);
        }

        return image;
    }

    /** The component and its children as they paint at their current size. */
    inline juce::Image paintedComponent (juce::Component& component)
    {
        return paintedImage (component.getWidth(), component.getHeight(),
                             [&component] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
    }

    /** What draw paints over width by height units, painted factor times as large: a half-unit edge
        then lands on a whole pixel, and a sampled pixel is covered by one shape only. */
    inline juce::Image magnified (int factor, int width, int height, const std::function<void (juce::Graphics&)>& draw)
    {
        return paintedImage (width * factor, height * factor,
                             [factor, &draw] (juce::Graphics& g)
                             {
                                 g.addTransform (juce::AffineTransform::scale ((float) factor));
                                 draw (g);
                             });
    }

    /** The component and its children as they paint at their current size, factor times as large. */
    inline juce::Image magnifiedComponent (int factor, juce::Component& component)
    {
        return magnified (factor, component.getWidth(), component.getHeight(),
                          [&component] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
    }

    /** True when both images have the same size and every pixel is equal. */
    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** The pixel that the colours make when each is filled over the last, from transparent: what a
        fully covered pixel of a painted image holds, rounding included. */
    inline juce::Colour layeredPixel (std::initializer_list<juce::Colour> layers)
    {
        const auto image = paintedImage (1, 1,
                                         [&layers] (juce::Graphics& g)
                                         {
                                             for (auto colour : layers)
                                             {
                                                 g.setColour (colour);
                                                 g.fillRect (0, 0, 1, 1);
                                             }
                                         });

        return image.getPixelAt (0, 0);
    }

    /** True when both images hold the same pixels inside the area. */
    inline bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        return samePixels (a.getClippedImage (area), b.getClippedImage (area));
    }

    /** How many pixels of the image hold any alpha. */
    inline int paintedPixels (const juce::Image& image)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;

        return count;
    }

    /** A mouse event of the main mouse source on the component, as JUCE would deliver it: at
        position, pressed at downPosition, with the modifiers and whether it moved since the press. */
    inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                        juce::Point<float> downPosition,
                                        juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                        bool wasDragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 position,
                 modifiers,
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 &component,
                 &component,
                 now,
                 downPosition,
                 now,
                 1,
                 wasDragged };
    }
}  // namespace edittest

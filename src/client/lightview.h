#pragma once

#include "gamevalues.h"

#include <framework/util/point.h>

// The light map of a map view. Things add their lights to it while they are
// drawn; the map view composes it over the drawn floor.
class LightView
{
public:
    virtual ~LightView() = default;

    // A coloured light whose radius grows with intensity x 32 x scale.
    virtual void addLightSource(const Point& center, float scaleFactor, const Light& light) {}
    // A dark circle of the same radius, for lights of colour 1.
    virtual void addDarkSource(const Point& center, float scaleFactor, const Light& light) {}
};

/*
 * Holds a width and height in pixels, zero until set.
 */
#pragma once

struct PixelSize
{
    unsigned width = 0;
    unsigned height = 0;
};

#pragma once

#include <QImage>

namespace malvorin::test {

// The lightest pixel, as a grey level 0..255, in rows [top, bottom) of the image.
int lightestGrey(const QImage& image, int top, int bottom);

// Counts of pixels that are fully transparent and fully opaque.
struct Coverage {
    int transparent = 0;
    int opaque = 0;
};
Coverage coverage(const QImage& image);

}  // namespace malvorin::test

/*
 * Scans decoded images pixel by pixel for the picture tests, giving the lightest grey in a band of
 * rows or the counts of fully transparent and fully opaque pixels.
 */
#include "PictureChecks.h"

#include <algorithm>

namespace malvorin::test {

int lightestGrey(const QImage& image, int top, int bottom) {
    int lightest = 0;
    // Clipped to the image; an empty band gives 0.
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            lightest = std::max(lightest, qGray(image.pixel(x, y)));
        }
    }
    return lightest;
}

Coverage coverage(const QImage& image) {
    Coverage c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            // Alphas 1 to 254 count on neither side.
            c.transparent += alpha == 0 ? 1 : 0;
            c.opaque += alpha == 255 ? 1 : 0;
        }
    }
    return c;
}

}  // namespace malvorin::test

/*
 * Wraps each built-in pixel array as a square image and gathers them in one icon.
 */
#include "window/window_icon.h"

#include <QImage>
#include <QPixmap>

namespace {

struct IconPixels {
    int size;
    const uint *pixels;
};

#include "window_icon_pixels.inc"

} // namespace

QIcon window_icon()
{
    QIcon icon;
    for (const IconPixels &image : icon_sizes) {
        // This QImage borrows the pixels, which must outlive it.
        icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar *>(image.pixels),
                                                 image.size, image.size, QImage::Format_ARGB32)));
    }
    return icon;
}

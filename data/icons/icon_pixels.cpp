// Writes the icon's PNG files out as C++ arrays of pixels, one a size, for the program to
// show its window's icon from: Qt's first image read looks through every image plugin, which
// costs start-up a millisecond.
//   icon_pixels OUTPUT PNG...

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: icon_pixels OUTPUT PNG...\n");
        return 2;
    }
    QByteArray text = "// Made by icon_pixels from the icon's PNG files.\n\n";
    QStringList sizes;
    for (int i = 2; i < argc; ++i) {
        QImageReader reader(QFile::decodeName(argv[i]));
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            std::fprintf(stderr, "icon_pixels: cannot read %s: %s\n", argv[i],
                         qPrintable(reader.errorString()));
            return 1;
        }
        if (image.width() != image.height()) {
            std::fprintf(stderr, "icon_pixels: %s is not square\n", argv[i]);
            return 1;
        }
        const int size = image.width();
        text += "static const uint icon_pixels_" + QByteArray::number(size) + "[] = {";
        for (int y = 0; y < size; ++y) {
            const auto *line = reinterpret_cast<const uint *>(image.constScanLine(y));
            for (int x = 0; x < size; ++x)
                text += (x % 8 ? " 0x" : "\n    0x") + QByteArray::number(line[x], 16) + ',';
        }
        text += "\n};\n";
        sizes.append(QStringLiteral("{%1, icon_pixels_%1}").arg(size));
    }
    text += "\nstatic const IconPixels icon_sizes[] = {" + sizes.join(u", ").toUtf8() + "};\n";
    QFile output(QFile::decodeName(argv[1]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        output.write(text) != text.size()) {
        std::fprintf(stderr, "icon_pixels: cannot write %s: %s\n", argv[1],
                     qPrintable(output.errorString()));
        return 1;
    }
    return 0;
}

#pragma once
// Small pictures made by the tests themselves through Qt.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace pelmora::testing {

// JPEG bytes with an EXIF block saying how to turn the picture to show it (orientation 1 to 8;
// 6 is "a quarter clockwise"), put right after the start-of-image marker.
inline QByteArray withExifOrientation(QByteArray jpeg, int orientation) {
    const char tiff[] = {'I',
                         'I',
                         42,
                         0,
                         8,
                         0,
                         0,
                         0,  // little-endian header, IFD at 8
                         1,
                         0,  // one entry
                         0x12,
                         0x01,
                         3,
                         0,
                         1,
                         0,
                         0,
                         0,  // Orientation, SHORT, count 1
                         static_cast<char>(orientation),
                         0,
                         0,
                         0,  // the value
                         0,
                         0,
                         0,
                         0};  // no further IFD
    QByteArray exif("Exif\0\0", 6);
    exif.append(tiff, sizeof tiff);
    QByteArray segment("\xFF\xE1", 2);
    const int length = exif.size() + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(exif);
    jpeg.insert(2, segment);
    return jpeg;
}

// Writes a picture as JPEG with the given EXIF orientation.
inline std::filesystem::path writeJpeg(const std::filesystem::path& path, const QImage& image,
                                       int orientation) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "jpeg", 90));
    jpeg = withExifOrientation(jpeg, orientation);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(jpeg.constData(), jpeg.size());
    return path;
}

// A plain JPEG picture stored `width` x `height` with the given EXIF orientation.
inline std::filesystem::path writeJpeg(const std::filesystem::path& path, int width, int height,
                                       int orientation) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    return writeJpeg(path, image, orientation);
}

// A PNG picture, transparent in its left half when `alpha` is set.
inline std::filesystem::path writePng(const std::filesystem::path& path, int width, int height,
                                      bool alpha) {
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    if (alpha) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width / 2; ++x) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG")) << path;
    return path;
}

}  // namespace pelmora::testing

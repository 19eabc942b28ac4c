#pragma once
// Pictures that libswscale converts decoded frames into. Its x86 converter from planar YUV to
// 32-bit RGB at an unchanged size (the fast path of every frame shown at its own size) writes
// each row in blocks of 16 pixels while it sizes the row to 8: a row whose width is not a
// multiple of 16 is written up to 60 bytes past its end, so the last row of a packed picture
// (rows width × 4 bytes apart, as a plain QImage has them) runs past the allocation and wrecks
// the heap; where that overrun would pass the stride it stops short instead and leaves the
// last pixels of every row unwritten. A row stride rounded up to 64 bytes (16 pixels) holds
// every block it writes, inside the picture.

#include <cstddef>

#include <QImage>

extern "C" {
struct AVFrame;
struct SwsContext;
}

namespace pelmora {

// Bytes between the rows of a scaler picture `width` pixels wide: width × 4 rounded up to 64.
std::ptrdiff_t scalerPictureStride(int width);

// A width × height 32-bit picture in `format` whose rows lie scalerPictureStride apart, with
// room to spare after the last one; its memory is FFmpeg's, aligned for its vector code.
// A null picture for a side that is not positive or without the memory.
QImage makeScalerPicture(int width, int height, QImage::Format format);

// Sets the scaler's colour conversion for the frame: its tagged matrix, else `untaggedMatrix`
// (an SWS_CS_ value), and its range (full for the JPEG range and the old "J" formats), into
// full-range RGB.
void setScalerColours(SwsContext& scaler, const AVFrame& frame, int untaggedMatrix);

// The frame's pixel format for the scaler: the old full-range "J" formats become their plain
// twins (setScalerColours then gives them the full range).
int scalerSourceFormat(const AVFrame& frame);

// Converts the whole frame into `picture`, which has the scaler's output size, a 32-bit format
// and rows at least scalerPictureStride apart; colours are premultiplied when the frame has
// alpha. False, writing nothing, when the picture does not fit the scaler's output, and when
// the scaler gives nothing.
bool scaleFrameInto(SwsContext& scaler, const AVFrame& frame, QImage& picture);

// Converts a 4:2:0 frame of even sides into `picture` (the frame's size, 32-bit, rows at least
// width × 4 bytes apart, held by no one else) with the colours setScalerColours gives, byte for
// byte as libswscale's unscaled converter would, over our vector code with the rows in bands
// side by side. False, writing nothing, for any other frame or picture.
bool convertYuv420Frame(const AVFrame& frame, QImage& picture, int untaggedMatrix);

}  // namespace pelmora

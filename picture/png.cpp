#include "picture/png.h"

#include <png.h>

#include <csetjmp>
#include <numeric>
#include <utility>
#include <vector>

#include "files/output_file.h"

namespace picture {
namespace {

// What libpng's callbacks work on: the file, and libpng's own word when it
// gives up for another reason than a failed write.
struct Encoding {
  files::OutputFile file;
  std::string why;
};

// libpng's error callback: keeps the message (instead of printing it) and
// returns to the setjmp in Encode.
void Stop(png_structp png, png_const_charp message) {
  static_cast<Encoding*>(png_get_error_ptr(png))->why = message;
  png_longjmp(png, 1);
}

void Ignore(png_structp, png_const_charp) {}

void WriteBytes(png_structp png, png_bytep bytes, png_size_t count) {
  Encoding& encoding = *static_cast<Encoding*>(png_get_io_ptr(png));
  if (!encoding.file.Write(bytes, count)) png_error(png, "write failed");
}

void FlushNothing(png_structp) {}

// libpng's part of WritePng, into `line` (a row's bytes). libpng reports an
// error by a longjmp back to the setjmp here; nothing in this frame has a
// destructor, so that leaves nothing behind.
bool Encode(Encoding& encoding, const PngImage& image, png_byte* line) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, Stop, Ignore);
  if (png == nullptr) {
    encoding.why = "libpng could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (encoding.why.empty()) encoding.why = "libpng failed";
    return false;
  }
  png_set_write_fn(png, &encoding, WriteBytes, FlushNothing);
  const bool indexed = image.palette != nullptr;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (indexed) {
    png_color palette[PNG_MAX_PALETTE_LENGTH];
    for (int i = 0; i < image.paletteEntries; ++i) {
      const Rgb& colour = image.palette[i];
      palette[i] = {colour.red, colour.green, colour.blue};
    }
    png_set_PLTE(png, info, palette, image.paletteEntries);
  }
  if (image.across != 0 && image.down != 0)
    png_set_pHYs(png, info, image.across, image.down, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    if (image.abandon && image.abandon()) png_error(png, "abandoned");
    image.drawRow(y, line);
    png_write_row(png, line);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const PngImage& image,
              std::string& error) {
  // A buffer of the size of libpng's own image data chunks, so that a
  // write that fails is seen while libpng writes.
  Encoding encoding;
  if (!encoding.file.Open(path, error, 8192)) return false;
  std::vector<png_byte> line(static_cast<size_t>(image.width) *
                             (image.palette != nullptr ? 1 : 3));
  if (!Encode(encoding, image, line.data())) {
    // A failed write says why in the file's own words.
    error = encoding.file.Failed()
                ? encoding.file.Error()
                : "writing \"" + path + "\" failed: " + encoding.why;
    encoding.file.Discard();
    return false;
  }
  return encoding.file.Commit(error);
}

bool WritePicturePng(const std::string& path, const Frame& frame,
                     const ImageLayout& layout, std::string& error,
                     std::function<bool()> abandon) {
  const std::array<Rgb, DacEntries> colours = frame.ColoursRgb();
  // Shown at 4:3 the image is 4 units wide and 3 high: width / 4 pixels a
  // unit across and height / 3 down, in the ratio 3 width to 4 height.
  const uint32_t across = 3u * static_cast<uint32_t>(layout.width);
  const uint32_t down = 4u * static_cast<uint32_t>(layout.height);
  const uint32_t common = std::gcd(across, down);
  PngImage image;
  image.width = layout.width;
  image.height = layout.height;
  image.palette = colours.data();
  image.paletteEntries = DacEntries;
  image.across = across / common;
  image.down = down / common;
  image.drawRow = [&](int y, uint8_t* line) {
    layout.DrawRow(frame.pixels, y, 0, layout.width, line);
  };
  image.abandon = std::move(abandon);
  return WritePng(path, image, error);
}

}  // namespace picture

#include "picture/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

namespace picture {
namespace {

// libpng's part of WritePng, into `line` (a row's bytes). libpng reports an
// error by a longjmp back to the setjmp here; nothing in this frame has a
// destructor, so that leaves nothing behind.
bool Encode(std::FILE* file, const PngImage& image, png_byte* line,
            std::string& why) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    why = "libpng could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    why = "libpng failed";
    return false;
  }
  png_init_io(png, file);
  const bool indexed = image.palette != nullptr;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (indexed) {
    png_color palette[PNG_MAX_PALETTE_LENGTH];
    const uint8_t* rgb = image.palette;
    for (int i = 0; i < image.paletteEntries; ++i, rgb += 3)
      palette[i] = {rgb[0], rgb[1], rgb[2]};
    png_set_PLTE(png, info, palette, image.paletteEntries);
  }
  if (image.across != 0 && image.down != 0)
    png_set_pHYs(png, info, image.across, image.down, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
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
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  std::vector<png_byte> line(static_cast<size_t>(image.width) *
                             (image.palette != nullptr ? 1 : 3));
  std::string why;
  const bool encoded = Encode(file, image, line.data(), why);
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed || !encoded) {
    error = "writing \"" + path + "\" failed" + (why.empty() ? "" : ": " + why);
    return false;
  }
  return true;
}

bool WritePicturePng(const std::string& path, const Picture& picture,
                     const ImageLayout& layout, std::string& error) {
  uint8_t rgb[DacBytes];
  DacColours(picture.dac, rgb);
  // Shown at 4:3 the image is 4 units wide and 3 high: width / 4 pixels a
  // unit across and height / 3 down, in the ratio 3 width to 4 height.
  const uint32_t across = 3u * static_cast<uint32_t>(layout.width);
  const uint32_t down = 4u * static_cast<uint32_t>(layout.height);
  const uint32_t common = std::gcd(across, down);
  PngImage image;
  image.width = layout.width;
  image.height = layout.height;
  image.palette = rgb;
  image.paletteEntries = DacEntries;
  image.across = across / common;
  image.down = down / common;
  image.drawRow = [&](int y, uint8_t* line) {
    layout.DrawRow(picture.pixels, y, 0, layout.width, line);
  };
  return WritePng(path, image, error);
}

}  // namespace picture

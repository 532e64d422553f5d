// Colours of the DAC and the PNG screenshot.
#include "window/picture.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace window {

// Masking with 63 keeps the six bits a DAC component has, so higher bits in the input never reach
// DacTo8. The caller supplies 768 readable bytes and room for 256 entries; entry 1, for example,
// comes from dac[3] to dac[5].
void PaletteToRgb(const uint8_t* dac, uint32_t* rgb) {
  for (int i = 0; i < 256; ++i) {
    rgb[i] = static_cast<uint32_t>(DacTo8(dac[3 * i] & 63)) << 16 |
             static_cast<uint32_t>(DacTo8(dac[3 * i + 1] & 63)) << 8 |
             DacTo8(dac[3 * i + 2] & 63);
  }
}

namespace {

// Writes the PNG to an open file; libpng reports errors by longjmp.
bool WritePng(std::FILE* file, const Picture& picture, std::string& error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    error = "cannot start libpng";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "cannot start libpng";
    return false;
  }
  uint32_t rgb[256];
  PaletteToRgb(picture.dac, rgb);
  std::vector<png_byte> row(3 * ShotWidth);
  // An error in any libpng call below jumps back here with a nonzero value. The row buffer is
  // built before this point, so the jump skips no destructor and the return frees it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "libpng failed to write the image";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, ShotWidth, ShotHeight, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < PictureHeight; ++y) {
    for (int x = 0; x < PictureWidth; ++x) {
      const uint32_t c = rgb[picture.pixels[PictureWidth * y + x]];
      for (int i = 0; i < ShotScaleX; ++i) {
        // Three bytes per output pixel: x = 2 with i = 1 is output column 11, so its red byte is
        // row[33].
        png_byte* p = &row[3 * (ShotScaleX * x + i)];
        p[0] = static_cast<png_byte>(c >> 16);
        p[1] = static_cast<png_byte>(c >> 8);
        p[2] = static_cast<png_byte>(c);
      }
    }
    // Repeating the row gives 200 x 6 = 1,200 rows, the height promised in the header.
    for (int i = 0; i < ShotScaleY; ++i) png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteScreenshot(const std::string& path, const Picture& picture,
                     std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = WritePng(file, picture, error);
  // Closing flushes buffered bytes, so a full disk may show only here. An earlier libpng message
  // is kept.
  if (std::fclose(file) != 0 && written) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return written;
}

std::string SaveScreenshot(const std::string& directory, const Picture& picture,
                           std::string& error) {
  for (int n = 1; n <= 9999; ++n) {
    char name[32];
    // Three digits are a minimum: 7 gives intro-007.png, 1000 gives intro-1000.png.
    std::snprintf(name, sizeof name, "intro-%03d.png", n);
    const std::string path = directory.empty() || directory == "."
                                 ? std::string(name)
                                 : directory + "/" + name;
    // Claim the name first, so that two shots never share a file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      // Only a taken name moves on to the next number; other errors end the search.
      if (errno == EEXIST) continue;
      error = path + ": " + std::strerror(errno);
      return "";
    }
    // The empty file stays and holds the name until WriteScreenshot reopens it by path.
    close(fd);
    if (!WriteScreenshot(path, picture, error)) {
      // Gives the claimed name back instead of leaving a partial picture.
      unlink(path.c_str());
      return "";
    }
    return path;
  }
  error = "no free name intro-NNN.png left in " + directory;
  return "";
}

}  // namespace window

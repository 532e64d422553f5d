/*
 * Encodes shown pictures as 8-bit palette PNGs. PngWriter::Retrace drops samples outside its
 * range, copies the others into picture_ and calls WritePng, which sizes the image, opens the file
 * and has EncodePng send it row by row through libpng. The first failure sets failed_ and asks the
 * machine to halt, and samples after that are ignored.
 */
#include "capture/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace capture {
namespace {

// pHYs: pixels per unit across and down. A pixel 5 wide and 6 high means 6
// pixels across for every 5 down in the same length.
constexpr png_uint_32 PlainPixelsAcross = 6;
constexpr png_uint_32 PlainPixelsDown = 5;

// libpng's part of WritePng. Nothing here has a destructor, so libpng's
// longjmp out of an error leaves nothing behind; `line` holds a row.
bool EncodePng(std::FILE* file, const Picture& picture,
               const ImageLayout& layout, bool aspect, png_byte* line,
               std::string& error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    error = "libpng could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // An error in the libpng calls below jumps back to this test with a nonzero value. The two
  // pointers are not changed after setjmp, so they still hold good here and can be freed. With a
  // null info, setjmp is not reached.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "libpng failed";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
               static_cast<png_uint_32>(layout.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  uint8_t rgb[DacBytes];
  DacColours(picture.dac.data(), rgb);
  png_color palette[DacEntries];
  for (int i = 0; i < DacEntries; ++i)
    palette[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  png_set_PLTE(png, info, palette, DacEntries);
  // With aspect the image is already stretched 5 by 6, so its own pixels are square.
  png_set_pHYs(png, info, aspect ? 1 : PlainPixelsAcross,
               aspect ? 1 : PlainPixelsDown, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  for (int y = 0; y < layout.height; ++y) {
    layout.DrawRow(picture.pixels.data(), y, 0, layout.width, line);
    png_write_row(png, line);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

int PngWidth(unsigned scale, bool aspect) {
  // Scale 2 with aspect gives 320 * 2 * 5 = 3200 across, and PngHeight gives 200 * 2 * 6 = 2400
  // down, which is 4:3.
  return PictureWidth * static_cast<int>(scale) * (aspect ? 5 : 1);
}

int PngHeight(unsigned scale, bool aspect) {
  return PictureHeight * static_cast<int>(scale) * (aspect ? 6 : 1);
}

std::string PngFileName(uint64_t retrace) {
  char name[40];
  // Six digits are a minimum: 42 becomes retrace-000042.png, and a longer number widens the name.
  // Even 20 digits fit the buffer.
  std::snprintf(name, sizeof name, "retrace-%06llu.png",
                static_cast<unsigned long long>(retrace));
  return name;
}

bool WritePng(const std::string& path, const Picture& picture, unsigned scale,
              bool aspect, std::string& error) {
  const ImageLayout layout(PngWidth(scale, aspect), PngHeight(scale, aspect));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  std::vector<png_byte> line(static_cast<size_t>(layout.width));
  std::string why;
  const bool encoded =
      EncodePng(file, picture, layout, aspect, line.data(), why);
  // The error flag has to be read before fclose ends the stream. fclose flushes what is still
  // buffered, so a full disk may first show there.
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed || !encoded) {
    error = "writing \"" + path + "\" failed" + (why.empty() ? "" : ": " + why);
    return false;
  }
  return true;
}

PngWriter::PngWriter(std::string dir, RetraceRange range, unsigned scale,
                     bool aspect)
    : dir_(std::move(dir)), range_(range), scale_(scale), aspect_(aspect) {}

void PngWriter::Retrace(const pc::RetraceSample& sample) {
  if (failed_ || sample.retrace < range_.first || sample.retrace > range_.last)
    return;
  picture_.Take(sample);
  const std::string path =
      (std::filesystem::path(dir_) / PngFileName(sample.retrace)).string();
  std::string error;
  if (!WritePng(path, picture_, scale_, aspect_, error)) {
    failed_ = true;
    pc::RequestHalt(OutputFailedExitCode, "--png: " + error);
    return;
  }
  ++written_;
  // A run that ends before the last retrace leaves complete_ unset.
  if (sample.retrace == range_.last) complete_ = true;
}

}  // namespace capture

// make-icons: square icons of the sizes a desktop asks for, cut from a
// picture the intro shows (a PNG that morv-intro-capture records).
//
//   make-icons IN.png X Y WIDTH OUTDIR SIZE...
//
// The square's top left corner is pixel (X, Y) of IN.png and it is WIDTH
// pixels wide; its height in pixels follows from IN.png's pixel aspect
// (its pHYs chunk; square pixels without one), so that it is square as a
// monitor shows it. For each SIZE it writes OUTDIR/SIZE.png, SIZE x SIZE,
// 8-bit RGB. The scaling is pixman's separable convolution with a box for
// both the source pixel and the icon's pixel: each icon pixel is the mean
// of the picture over the area it covers, which keeps the pixels of the
// picture sharp when it is enlarged and loses none of them when it is
// shrunk.
#include <pixman.h>
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "picture/png.h"

namespace {

// A picture as 32-bit words 0x00RRGGBB (pixman's x8r8g8b8), and the size
// of its pixels as shown: `pixelWidth` across for `pixelHeight` down.
struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> words;
  double pixelWidth = 1;
  double pixelHeight = 1;
};

// Reads `path` into `out`, whatever its colour type, as 8-bit RGB; false
// with a message in `why` when it cannot.
bool ReadPicture(const std::string& path, Rgb& out, std::string& why) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> rgb;
  std::vector<png_bytep> rows;
  bool ok = false;
  if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    png_uint_32 across = 0, down = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &across, &down, &unit) != 0 && across != 0 &&
        down != 0) {
      // Pixels per unit: the fewer across, the wider each pixel.
      out.pixelWidth = 1.0 / across;
      out.pixelHeight = 1.0 / down;
    }
    rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    rows.resize(out.height);
    for (int y = 0; y < out.height; ++y)
      rows[y] = &rgb[static_cast<size_t>(y) * out.width * 3];
    png_read_image(png, rows.data());
    ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  if (!ok) {
    why = path + ": not a PNG that libpng can read";
    return false;
  }
  out.words.resize(static_cast<size_t>(out.width) * out.height);
  for (size_t i = 0; i < out.words.size(); ++i)
    out.words[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 |
                   static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  return true;
}

// pixman places the filter at 2^SubsampleBits phases of a pixel, moving
// each icon pixel's footprint by up to half a phase: with 8 bits, 1/512 of
// a source pixel across and down, at most two levels of 255 at a sharp
// edge.
constexpr int SubsampleBits = 8;

// The pixels `x`, `y`, `w` x `h` of `picture` scaled to `size` x `size`,
// as 0x00RRGGBB words.
std::vector<uint32_t> Scale(Rgb& picture, int x, int y, int w, int h,
                            int size) {
  uint32_t* corner = &picture.words[static_cast<size_t>(y) * picture.width + x];
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h,
                                                    corner, picture.width * 4);
  std::vector<uint32_t> icon(static_cast<size_t>(size) * size);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, size, size,
                                                    icon.data(), size * 4);
  // From the icon's coordinates to the square's.
  const double scaleX = static_cast<double>(w) / size;
  const double scaleY = static_cast<double>(h) / size;
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX),
                              pixman_double_to_fixed(scaleY));
  pixman_image_set_transform(source, &transform);
  // The edge pixels stand for what lies beyond them, rather than black.
  pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY),
      PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
      PIXMAN_KERNEL_BOX, SubsampleBits, SubsampleBits);
  pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params,
                          count);
  std::free(params);
  pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0,
                           0, 0, size, size);
  pixman_image_unref(source);
  pixman_image_unref(target);
  return icon;
}

// Writes `icon` (`size` x `size` words) to `path` as an RGB PNG.
bool WriteIcon(const std::string& path, const std::vector<uint32_t>& icon,
               int size, std::string& why) {
  picture::PngImage image;
  image.width = size;
  image.height = size;
  image.drawRow = [&](int y, uint8_t* line) {
    for (int x = 0; x < size; ++x) {
      const uint32_t word = icon[static_cast<size_t>(y) * size + x];
      line[3 * x] = static_cast<uint8_t>(word >> 16);
      line[3 * x + 1] = static_cast<uint8_t>(word >> 8);
      line[3 * x + 2] = static_cast<uint8_t>(word);
    }
  };
  return picture::WritePng(path, image, why);
}

// `text` as a whole number from `low` to `high`, or -1.
int Number(const char* text, int low, int high) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < low ||
      value > high) {
    return -1;
  }
  return static_cast<int>(value);
}

int Usage() {
  std::fputs("usage: make-icons IN.png X Y WIDTH OUTDIR SIZE...\n", stderr);
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) return Usage();
  Rgb picture;
  std::string why;
  if (!ReadPicture(argv[1], picture, why)) {
    std::fprintf(stderr, "make-icons: %s\n", why.c_str());
    return 1;
  }
  const int x = Number(argv[2], 0, picture.width - 1);
  const int y = Number(argv[3], 0, picture.height - 1);
  const int w = Number(argv[4], 1, picture.width);
  if (x < 0 || y < 0 || w < 0) return Usage();
  // As many rows as make the square as tall as it is wide, as shown.
  const int h = static_cast<int>(
      std::lround(w * picture.pixelWidth / picture.pixelHeight));
  if (x + w > picture.width || y + h > picture.height || h < 1) {
    std::fprintf(stderr,
                 "make-icons: the square %d x %d at (%d, %d) is not inside "
                 "the %d x %d picture\n",
                 w, h, x, y, picture.width, picture.height);
    return 64;
  }
  const std::string dir = argv[5];
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "make-icons: %s: %s\n", dir.c_str(),
                 std::strerror(errno));
    return 1;
  }
  for (int i = 6; i < argc; ++i) {
    const int size = Number(argv[i], 1, 1024);
    if (size < 0) return Usage();
    const std::vector<uint32_t> icon = Scale(picture, x, y, w, h, size);
    if (!WriteIcon(dir + "/" + std::to_string(size) + ".png", icon, size,
                   why)) {
      std::fprintf(stderr, "make-icons: %s\n", why.c_str());
      return 1;
    }
  }
  return 0;
}

// make-icons: square icons of the sizes a desktop asks for, each showing a
// part of a picture the intro shows (a PNG that morv-intro-capture
// records) whole, over the backdrop it stands on.
//
//   make-icons PICTURE.png BACKDROP.png X Y WIDTH HEIGHT OUTDIR SIZE...
//
// The part is the WIDTH x HEIGHT pixels of PICTURE from pixel (X, Y). Each
// icon is square as a monitor shows it (the pixels' aspect is PICTURE's
// pHYs chunk; square pixels without one) and holds the part fitted whole
// into it, centred, its longer side 1/24 of the icon short of each edge.
// Around the part lies BACKDROP, a picture of PICTURE's size without what
// the part shows over it, at the part's scale and in its place, repeated
// beyond its edges: inside the part the icon is PICTURE itself. For each
// SIZE it writes OUTDIR/SIZE.png, SIZE x SIZE, 8-bit RGB. The scaling is
// pixman's separable convolution with a box for both the source pixel and
// the icon's pixel: each icon pixel is the mean of the pictures over the
// area it covers, which keeps their pixels sharp when they are enlarged
// and loses none of them when they are shrunk.
#include <pixman.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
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

// The margin between the part's longer side and the icon's edges, as a
// share of the icon's side.
constexpr double Margin = 1.0 / 24;

// Where the part lies in its picture, in pixels.
struct Part {
  int x, y, width, height;
};

// `picture` (the backdrop with the part of the picture over it) shown
// `size` x `size` with `part` fitted into the square, as 0x00RRGGBB words.
std::vector<uint32_t> Scale(Rgb& picture, Part part, int size) {
  pixman_image_t* source =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, picture.width, picture.height,
                               picture.words.data(), picture.width * 4);
  std::vector<uint32_t> icon(static_cast<size_t>(size) * size);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, size, size,
                                                    icon.data(), size * 4);
  // The part as shown, and the icon pixels one of its shown units takes.
  const double shownWidth = part.width * picture.pixelWidth;
  const double shownHeight = part.height * picture.pixelHeight;
  const double perUnit =
      size * (1 - 2 * Margin) / std::max(shownWidth, shownHeight);
  // From the icon's coordinates to the picture's: the icon's centre on the
  // part's.
  const double scaleX = 1 / (perUnit * picture.pixelWidth);
  const double scaleY = 1 / (perUnit * picture.pixelHeight);
  pixman_transform_t transform;
  pixman_transform_init_identity(&transform);
  transform.matrix[0][0] = pixman_double_to_fixed(scaleX);
  transform.matrix[0][2] =
      pixman_double_to_fixed(part.x + part.width / 2.0 - scaleX * size / 2);
  transform.matrix[1][1] = pixman_double_to_fixed(scaleY);
  transform.matrix[1][2] =
      pixman_double_to_fixed(part.y + part.height / 2.0 - scaleY * size / 2);
  pixman_image_set_transform(source, &transform);
  // The backdrop goes on beyond the picture's edges as it repeats.
  pixman_image_set_repeat(source, PIXMAN_REPEAT_NORMAL);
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
  std::fputs(
      "usage: make-icons PICTURE.png BACKDROP.png X Y WIDTH HEIGHT OUTDIR "
      "SIZE...\n",
      stderr);
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 9) return Usage();
  Rgb picture, backdrop;
  std::string why;
  if (!ReadPicture(argv[1], picture, why) ||
      !ReadPicture(argv[2], backdrop, why)) {
    std::fprintf(stderr, "make-icons: %s\n", why.c_str());
    return 1;
  }
  if (backdrop.width != picture.width || backdrop.height != picture.height) {
    std::fprintf(
        stderr, "make-icons: the backdrop is %d x %d, the picture %d x %d\n",
        backdrop.width, backdrop.height, picture.width, picture.height);
    return 64;
  }
  const Part part{Number(argv[3], 0, picture.width - 1),
                  Number(argv[4], 0, picture.height - 1),
                  Number(argv[5], 1, picture.width),
                  Number(argv[6], 1, picture.height)};
  if (part.x < 0 || part.y < 0 || part.width < 0 || part.height < 0)
    return Usage();
  if (part.x + part.width > picture.width ||
      part.y + part.height > picture.height) {
    std::fprintf(stderr,
                 "make-icons: the part %d x %d at (%d, %d) is not inside "
                 "the %d x %d picture\n",
                 part.width, part.height, part.x, part.y, picture.width,
                 picture.height);
    return 64;
  }
  // The backdrop, with the part of the picture in its place.
  for (int y = part.y; y < part.y + part.height; ++y) {
    for (int x = part.x; x < part.x + part.width; ++x) {
      const size_t i = static_cast<size_t>(y) * picture.width + x;
      backdrop.words[i] = picture.words[i];
    }
  }
  backdrop.pixelWidth = picture.pixelWidth;
  backdrop.pixelHeight = picture.pixelHeight;
  const std::string dir = argv[7];
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "make-icons: %s: %s\n", dir.c_str(),
                 std::strerror(errno));
    return 1;
  }
  for (int i = 8; i < argc; ++i) {
    const int size = Number(argv[i], 1, 1024);
    if (size < 0) return Usage();
    const std::vector<uint32_t> icon = Scale(backdrop, part, size);
    if (!WriteIcon(dir + "/" + std::to_string(size) + ".png", icon, size,
                   why)) {
      std::fprintf(stderr, "make-icons: %s\n", why.c_str());
      return 1;
    }
  }
  return 0;
}

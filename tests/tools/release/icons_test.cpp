// The package's icons against the logo scaled down here: from 48 pixels up
// the whole logo, below that its "'94", each fitted into the square over
// the backdrop. The pictures come from the packaged morv-intro-capture at
// 4:3 (--aspect, each pixel 5 x 6); the reference icon is worked out from
// them by the exact area mean of what each icon pixel covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/displays/x_server.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/files.h"
#include "tests/tools/release/unpacked_package.h"

namespace {

// A rectangle of the intro's 320 x 200 pixels.
struct Part {
  int x, y, width, height;
};

// The logo of the baked picture at retrace 480: columns 13 to 297, rows 34
// to 121. Its "'94": from column 205, after the columns 181 to 204 that
// hold nothing of the logo between the "!" and the apostrophe.
constexpr Part Logo{13, 34, 285, 88};
constexpr Part Year{205, 34, 93, 88};

// A 1,600 x 1,200 picture's RGB pixels.
struct Shown {
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const {
    return &rgb[3 * (static_cast<size_t>(y) * 1600 + x)];
  }
};

Shown ReadShown(const std::string& path) {
  const DecodedPng png = ReadPng(path);
  EXPECT_TRUE(png.ok && png.width == 1600 && png.height == 1200 &&
              png.colourType == PNG_COLOR_TYPE_PALETTE)
      << path;
  Shown shown;
  for (const uint8_t index : png.pixels)
    shown.rgb.insert(shown.rgb.end(), &png.palette[3 * index],
                     &png.palette[3 * index] + 3);
  return shown;
}

// The icon of side `size` showing `part`: its longer side as shown 1/24
// of the side short of each edge, centred; around it the backdrop, at the
// part's scale and in its place, repeated beyond the picture. Each icon
// pixel is the mean of the shown picture over the area it covers.
std::vector<double> Reference(const Shown& baked, const Shown& backdrop,
                              Part part, int size) {
  // The part in shown pixels (5 x 6 each).
  const double x0 = 5.0 * part.x, y0 = 6.0 * part.y;
  const double w = 5.0 * part.width, h = 6.0 * part.height;
  const double across = std::max(w, h) / (size * (1 - 2.0 / 24));
  const double left = x0 + w / 2 - across * size / 2;
  const double top = y0 + h / 2 - across * size / 2;
  const auto colour = [&](int x, int y) {
    const int wx = ((x % 1600) + 1600) % 1600, wy = ((y % 1200) + 1200) % 1200;
    const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
    return (inside ? baked : backdrop).At(wx, wy);
  };
  std::vector<double> icon;
  for (int v = 0; v < size; ++v) {
    for (int u = 0; u < size; ++u) {
      const double xa = left + u * across, xb = xa + across;
      const double ya = top + v * across, yb = ya + across;
      double sum[3] = {0, 0, 0};
      for (int y = static_cast<int>(std::floor(ya)); y < yb; ++y) {
        const double wy = std::min<double>(y + 1, yb) - std::max<double>(y, ya);
        for (int x = static_cast<int>(std::floor(xa)); x < xb; ++x) {
          const double wx =
              std::min<double>(x + 1, xb) - std::max<double>(x, xa);
          const uint8_t* c = colour(x, y);
          for (int k = 0; k < 3; ++k) sum[k] += wx * wy * c[k];
        }
      }
      for (int k = 0; k < 3; ++k) icon.push_back(sum[k] / (across * across));
    }
  }
  return icon;
}

// Each packaged icon beside its reference: the mean difference of its
// channels at most 1 level of 255, and no channel of a pixel more than 4
// levels off (pixman places its box filter within 1/512 of a pixel, the
// icon rounds to whole levels: 0.2 and 1 are found; a part one pixel off
// moves every edge of the logo by a share of an icon pixel). The logo's
// rectangle is first checked against the pictures: where the baked picture
// above the scroller differs from the backdrop, it lies inside it and touches
// each of its edges; the columns before the "'94" hold none of it.
TEST(ReleaseIcons, TheLogoScaledDown) {
  const std::string missing = NotInstalled({"dpkg-deb"}, "dpkg");
  if (!missing.empty()) GTEST_SKIP() << missing;
  ScratchDir dir{"intro-icons"};
  const std::string root = dir / "root";
  ASSERT_TRUE(UnpackPackage(root));
  const child::Ended recorded =
      RunTool({root + "/usr/bin/morv-intro-capture", "--key-at", "500", "--out",
               dir / "run", "--png", "0", "--aspect"});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  std::filesystem::rename(dir / "run/retrace-000000.png", dir / "backdrop.png");
  const child::Ended baked =
      RunTool({root + "/usr/bin/morv-intro-capture", "--key-at", "500", "--out",
               dir / "run", "--png", "480", "--aspect"});
  ASSERT_EQ(baked.exitCode, 0) << baked.err;
  const Shown logo = ReadShown(dir / "run/retrace-000480.png");
  const Shown backdrop = ReadShown(dir / "backdrop.png");
  ASSERT_EQ(logo.rgb.size(), backdrop.rgb.size());

  // The logo's bounds, above the scroller's rows (from 130 down).
  int minX = 320, maxX = -1, minY = 200, maxY = -1;
  std::vector<bool> column(320, false);
  for (int y = 0; y < 130; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (std::equal(logo.At(5 * x, 6 * y), logo.At(5 * x, 6 * y) + 3,
                     backdrop.At(5 * x, 6 * y)))
        continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
      column[x] = true;
    }
  }
  EXPECT_EQ(minX, Logo.x);
  EXPECT_EQ(maxX, Logo.x + Logo.width - 1);
  EXPECT_EQ(minY, Logo.y);
  EXPECT_EQ(maxY, Logo.y + Logo.height - 1);
  EXPECT_TRUE(column[Year.x]);
  for (int x = 181; x < Year.x; ++x) EXPECT_FALSE(column[x]) << x;

  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string path = root + "/usr/share/icons/hicolor/" +
                             std::to_string(size) + "x" + std::to_string(size) +
                             "/apps/" + AppId + ".png";
    const DecodedPng icon = ReadPng(path);
    ASSERT_TRUE(icon.ok && icon.width == static_cast<unsigned>(size) &&
                icon.height == static_cast<unsigned>(size) &&
                icon.colourType == PNG_COLOR_TYPE_RGB)
        << path;
    const std::vector<double> reference =
        Reference(logo, backdrop, size >= 48 ? Logo : Year, size);
    double total = 0, worst = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
      const double off = std::abs(icon.pixels[i] - reference[i]);
      total += off;
      worst = std::max(worst, off);
    }
    const double mean = total / reference.size();
    std::printf("%d px: mean difference %.2f, largest %.1f\n", size, mean,
                worst);
    EXPECT_LE(mean, 1.0) << size << " px";
    EXPECT_LE(worst, 4.0) << size << " px";
  }
}

}  // namespace

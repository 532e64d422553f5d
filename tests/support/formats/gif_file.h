// A GIF read back with giflib and played as a browser plays it, for the
// tests that check what the GIF writer wrote: each frame's delay, disposal,
// rectangle and colour table, and the canvas after it.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// One frame of a played GIF: the canvas after it, in colour indexes (as the
// frame's colour table reads them) and in RGB, and the rectangle around
// what it changed of the shown picture.
struct PlayedFrame {
  int delay = 0;
  int disposal = 0;
  int left = 0, top = 0, width = 0, height = 0;
  bool localTable = false;
  std::vector<uint8_t> table;    // the frame's colour table, RGB
  std::vector<uint8_t> indexes;  // the canvas as indexes
  std::vector<uint8_t> rgb;      // the canvas as colours
  int changedLeft = 0, changedTop = 0, changedRight = -1, changedBottom = -1;
};

struct PlayedGif {
  bool ok = false;  // giflib read it to its trailer, and it has frames
  int width = 0, height = 0;
  bool loops = false;
  std::vector<PlayedFrame> frames;
};

// Reads the GIF at `path` and plays its frames one after the other onto
// one canvas.
inline PlayedGif PlayGif(const std::string& path) {
  PlayedGif out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return out;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount == 0) {
    DGifCloseFile(gif, &error);
    return out;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  const size_t area = size_t(out.width) * out.height;
  std::vector<uint8_t> indexes(area, 0), rgb(3 * area, 0);
  // The loop extension comes before the first image.
  const SavedImage& first = gif->SavedImages[0];
  for (int e = 0; e + 1 < first.ExtensionBlockCount; ++e) {
    const ExtensionBlock& app = first.ExtensionBlocks[e];
    const ExtensionBlock& data = first.ExtensionBlocks[e + 1];
    if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
        std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
        data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0)
      out.loops = true;
  }
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    PlayedFrame frame;
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    frame.delay = control.DelayTime;
    frame.disposal = control.DisposalMode;
    const GifImageDesc& desc = image.ImageDesc;
    frame.left = desc.Left;
    frame.top = desc.Top;
    frame.width = desc.Width;
    frame.height = desc.Height;
    frame.localTable = desc.ColorMap != nullptr;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    for (int c = 0; c < map->ColorCount; ++c)
      frame.table.insert(
          frame.table.end(),
          {map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue});
    const std::vector<uint8_t> oldIndexes = indexes, oldRgb = rgb;
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const int v = image.RasterBits[size_t(y) * desc.Width + x];
        if (v == control.TransparentColor) continue;
        const size_t p = size_t(desc.Top + y) * out.width + desc.Left + x;
        indexes[p] = static_cast<uint8_t>(v);
        std::memcpy(&rgb[3 * p], &frame.table[3 * v], 3);
      }
    }
    // Where the shown picture changed, in index or colour, seen through the
    // tables in force before and after.
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const size_t p = size_t(y) * out.width + x;
        if (i > 0 && oldIndexes[p] == indexes[p] &&
            std::memcmp(&oldRgb[3 * p], &rgb[3 * p], 3) == 0)
          continue;
        if (frame.changedRight < 0) {
          frame.changedLeft = x;
          frame.changedTop = y;
          frame.changedRight = x;
        }
        frame.changedLeft = std::min(frame.changedLeft, x);
        frame.changedRight = std::max(frame.changedRight, x);
        frame.changedBottom = y;
      }
    }
    frame.indexes = indexes;
    frame.rgb = rgb;
    out.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  out.ok = true;
  return out;
}

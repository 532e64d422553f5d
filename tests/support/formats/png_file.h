// A PNG read back with libpng as it is stored, nothing converted, for the
// tests that check what the writers wrote.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct DecodedPng {
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0;
  std::vector<uint8_t> palette;  // 8-bit RGB triples
  bool hasPhys = false;
  png_uint_32 physX = 0, physY = 0;
  int physUnit = -1;
  std::vector<uint8_t> pixels;  // the rows, one after the other
};

inline DecodedPng ReadPng(const std::string& path) {
  DecodedPng out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return out;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Declared before setjmp, so that an error's longjmp does not skip its destructor.
  std::vector<png_bytep> rows;
  // With no error handler given, a libpng error jumps back here with a value other than 0; the
  // block is then skipped, `ok` stays false, and the reader and the file are still released.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_get_IHDR(png, info, &out.width, &out.height, &out.depth,
                 &out.colourType, nullptr, nullptr, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) != 0) {
      for (int i = 0; i < count; ++i)
        out.palette.insert(out.palette.end(),
                           {colours[i].red, colours[i].green, colours[i].blue});
    }
    out.hasPhys =
        png_get_pHYs(png, info, &out.physX, &out.physY, &out.physUnit) != 0;
    // No conversion is set up, so this is the stored size: a row of 320 pixels takes 320 bytes at
    // 8 bits a pixel and 160 at 4.
    const size_t rowBytes = png_get_rowbytes(png, info);
    out.pixels.resize(rowBytes * out.height);
    rows.resize(out.height);
    for (png_uint_32 y = 0; y < out.height; ++y)
      rows[y] = out.pixels.data() + rowBytes * y;
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut short after its pixels does not become `ok`.
    png_read_end(png, nullptr);
    out.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return out;
}

#include "capture/resources.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "glyphs/resources/resources.h"
#include "vga/palette.h"

namespace capture {
namespace {

// One file of the dump: its name and the bytes it holds.
struct ResourceFile {
  const char* name;
  const uint8_t* bytes;
  size_t count;
};

const ResourceFile Resources[] = {
    {"LogoFont.fnt", LogoFont, LogoFontBytes},
    {"SmallFont.fnt", SmallFont, SmallFontBytes},
    {"ScrollFont.fnt", ScrollFont, ScrollFontBytes},
    {"LogoScript.bin", LogoScript, LogoScriptBytes},
    {"BackdropScript.bin", BackdropScript, BackdropScriptBytes},
    {"ScrollScript.bin", ScrollScript, ScrollScriptBytes},
    {"BuiltInPalette.pal", BuiltInPalette, PaletteBytes},
};

}  // namespace

bool DumpResources(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot create directory \"" + dir + "\": " + ec.message();
    return false;
  }
  for (const ResourceFile& resource : Resources) {
    const std::string path =
        (std::filesystem::path(dir) / resource.name).string();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(resource.bytes),
               static_cast<std::streamsize>(resource.count));
    file.close();
    if (!file) {
      error = "cannot write \"" + path + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace capture

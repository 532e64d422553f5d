/*
 * Writes a fixed table of built-in byte arrays into a folder in two passes. The first opens,
 * writes and flushes each file; the second commits them in the same order. The first failure
 * returns at once with its message and exit code.
 */
#include "capture/resources.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "capture/options.h"
#include "files/output_file.h"
#include "glyphs/resources/resources.h"
#include "process/exit_codes.h"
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

int DumpResources(const std::string& dir, std::string& error) {
  // Through a symbolic link to a folder not made yet, as --out.
  std::error_code ec;
  // An existing folder makes this return false without an error, so ec is tested and not the
  // result.
  std::filesystem::create_directories(files::FollowLinks(dir), ec);
  if (ec) {
    error = "cannot create directory \"" + dir + "\": " + ec.message();
    return exit_code::ForFailedOpen(ec.value());
  }
  // Declared outside the loop so that each file stays open and uncommitted until the last one is
  // written.
  files::OutputFile files[std::size(Resources)];
  for (size_t k = 0; k < std::size(Resources); ++k) {
    const ResourceFile& resource = Resources[k];
    const std::string path =
        (std::filesystem::path(dir) / resource.name).string();
    if (!files[k].Open(path, error)) return exit_code::ForFailedOpen(errno);
    // Flushing here brings out a buffered write's failure before the first Commit.
    if (!files[k].Write(resource.bytes, resource.count) || !files[k].Flush()) {
      error = files[k].Error();
      return exit_code::OutputFailed;
    }
  }
  for (files::OutputFile& file : files) {
    if (!file.Commit(error)) return exit_code::OutputFailed;
  }
  return 0;
}

}  // namespace capture

/*
 * Parses a tab-separated table of frames strictly and formats CRC-32s in the form it accepts.
 * ReadFrames holds the whole text, walks it line by line through Fields, and keeps a row once
 * Decimal and Crc have passed its fields; the first bad line ends the reading with the earlier
 * rows kept and `ok` false.
 */
#include "tests/support/formats/frames_file.h"

#include <zlib.h>

#include <cstdio>
#include <string_view>

#include "tests/support/processes/files.h"

namespace {

bool Decimal(std::string_view field, uint64_t& value) {
  // Eighteen digits stay below 10^18, so neither the sum here nor the later cast of `us` to
  // int64_t can overflow.
  if (field.empty() || field.size() > 18) return false;
  value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool Crc(std::string_view field) {
  if (field.size() != 8) return false;
  for (char c : field) {
    if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) return false;
  }
  return true;
}

// A line's fields, split at its tabs.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    // With no tab left, `substr` takes the rest, so an empty line gives one empty field, and "7\t"
    // gives "7" and an empty one.
    const size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

}  // namespace

FramesTable ReadFrames(const std::string& path) {
  FramesTable table;
  const std::string text = ReadFile(path);
  const std::string_view header = "retrace\tstart\tpixels\tdac";
  table.realtime = text.starts_with(std::string(header) + "\tus\n");
  if (!table.realtime && !text.starts_with(std::string(header) + "\n"))
    return table;
  const size_t columns = table.realtime ? 5 : 4;
  std::string_view rest(text);
  rest.remove_prefix(rest.find('\n') + 1);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos) return table;  // an unended line
    const std::vector<std::string_view> fields = Fields(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    FrameRow row;
    uint64_t start = 0, us = 0;
    // The count comes first, as the indexes after it rely on it. With two rows kept, the next
    // retrace must be 2, so gaps and repeats fail.
    if (fields.size() != columns || !Decimal(fields[0], row.retrace) ||
        row.retrace != table.rows.size() || !Decimal(fields[1], start) ||
        start > 0xFFFF || !Crc(fields[2]) || !Crc(fields[3]) ||
        (table.realtime && !Decimal(fields[4], us)))
      return table;
    row.start = static_cast<uint32_t>(start);
    row.pixels = fields[2];
    row.dac = fields[3];
    if (table.realtime) row.us = static_cast<int64_t>(us);
    table.rows.push_back(row);
  }
  table.ok = true;
  return table;
}

std::string CrcHex(const void* bytes, size_t count) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx",
                crc32(crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(bytes),
                      static_cast<uInt>(count)));
  return text;
}

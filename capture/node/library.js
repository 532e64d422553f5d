// What the runner's C++ side asks of node's runner (tools/web/capture.mjs),
// which fills in Module.host: standard output and error, frames.tsv's file
// and the CRC-32.
mergeInto(LibraryManager.library, {
  web_output: function (bytes, count) {
    Module.host.output(HEAPU8.slice(bytes, bytes + count));
  },
  web_error: function (bytes, count) {
    Module.host.error(HEAPU8.slice(bytes, bytes + count));
  },
  web_open_frames: function (path) {
    return Module.host.openFrames(UTF8ToString(path));
  },
  web_write_frames: function (bytes, count) {
    return Module.host.writeFrames(HEAPU8.subarray(bytes, bytes + count));
  },
  web_crc32: function (crc, bytes, count) {
    return Module.host.crc32(HEAPU8.subarray(bytes, bytes + count), crc);
  },
});

// The files a run is to write, checked together before anything is made, so
// that a command line with a bad one leaves no trace of the others: each
// can be written, and no two of them are the same file.
#pragma once

#include <string>

#include "capture/options.h"

namespace capture {

// Whether `path` is the process's standard output, by any name: "-", or a
// path to the file that descriptor 1 is (/dev/stdout, /dev/fd/1,
// /proc/self/fd/1, the file it was sent to), the same device and inode.
bool IsStandardOutput(const std::string& path);

// Names every recording's file (an option of Value::File: --gif, --y4m)
// that is standard output "-", so that it is written through descriptor 1
// and the intro's text goes to standard error.
void NameStandardOutput(Invocation& inv);

// Whether the outputs of `inv`, as the recordings declare them (--out's
// frames.tsv and PNGs, --gif, --y4m), can be written, found out without
// creating or changing anything: a file that exists must be writable and not a
// directory, and a new one needs a writable directory to go into, which may be
// one that --out makes. No two outputs may be the same file: paths are compared
// once normalised (the current directory, "." and "..", symbolic links
// followed, a dangling one too), and by device and inode where both files
// exist. Standard output
// ("-", see NameStandardOutput) takes one of them at most, and none while
// it is a terminal (`terminalOut`); --out's files are never standard
// output. Returns false with a message in `error` that names the
// option.
bool CheckOutputs(const Invocation& inv, bool terminalOut, std::string& error);

}  // namespace capture

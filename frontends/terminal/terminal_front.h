// The terminal front end: half blocks in the controlling terminal, keys
// read from it in raw mode.
#pragma once

#include <memory>

#include "frontends/common/front.h"

namespace frontends::terminal {

// The terminal, or null when the process has none.
std::unique_ptr<Front> Open();

}  // namespace frontends::terminal

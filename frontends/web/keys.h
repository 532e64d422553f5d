// The keyboard of the page: keys named by their places (KeyboardEvent.code)
// reach the intro through keys::Keyboard, as the window and the terminal
// pass theirs, on the page's clock: the typematic repeat, and a modifier
// pressed alone with its grace; a tap is the space bar.
#pragma once

namespace frontends::web {

// Posts the keystrokes that the page's clock has brought: the held key's
// repeats, a lone modifier's once its grace has passed.
void PostDueKeys();

}  // namespace frontends::web

// The keyboard of the page: keys named by their places (KeyboardEvent.code)
// reach the intro as the desktop player gives them, with its typematic
// repeat and its rule for a modifier pressed alone; a tap is the space bar.
#pragma once

namespace web {

// Posts the repeats of the held key that are due by the page's clock.
void PostDueRepeats();

}  // namespace web

// Where the page's keys go. The intro takes every key but these: Enter and
// Space on a focused button press it; Tab moves the focus (to the buttons
// and off the page), as on any page; the browser's shortcuts (Ctrl, Alt,
// Meta) and function keys reach the intro and the browser both, as they
// reach a DOS program and the desktop under it.

// Where the key of event `e` goes: 'button' (the focused button's, which
// it presses), 'focus' (Tab: the browser's alone), 'both' (the intro's,
// and the browser acts on it too), 'intro' (the intro's alone: the
// browser does nothing with it).
export function keyRoute(e) {
  if (!!e.target && e.target.tagName === 'BUTTON' &&
      (e.key === 'Enter' || e.key === ' '))
    return 'button';
  if (e.code === 'Tab') return 'focus';
  if (e.ctrlKey || e.metaKey || e.altKey || /^F\d+$/.test(e.code))
    return 'both';
  return 'intro';
}

// The shift state of event `e` as the intro's keyboard takes it (WebKey in
// keys.cpp): bit 0 Shift, 1 Ctrl, 2 Alt, 3 Caps Lock, 4 Num Lock.
export function modifiers(e) {
  return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
    (e.getModifierState('CapsLock') ? 8 : 0) |
    (e.getModifierState('NumLock') ? 16 : 0);
}

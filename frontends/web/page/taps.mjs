// A click or a tap on the picture is the space bar, once it is clear that
// no second one follows: two in quick succession toggle fullscreen instead.

// How soon a second tap must follow the first to make a double tap.
export var DoubleTapMs = 300;

// The rule over a timer (`schedule(callback, ms)` returns a handle for
// `cancel`): press() for each tap; onTap() runs for a single tap once its
// time is up, onDouble() at once for the second of two.
export function tapRule(onTap, onDouble, schedule, cancel) {
  // The timer of a first tap still waiting for a second, or null.
  var pending = null;
  return {
    press: function () {
      if (pending !== null) {
        cancel(pending);
        pending = null;
        onDouble();
        return;
      }
      pending = schedule(function () {
        pending = null;
        onTap();
      }, DoubleTapMs);
    },
    // Forgets a first tap still waiting (a new run starts afresh).
    reset: function () {
      if (pending !== null) cancel(pending);
      pending = null;
    },
  };
}

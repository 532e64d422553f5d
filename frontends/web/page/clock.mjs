// The page's clock: the browser's clock less the time the tab has been
// hidden, so that it stands still while the tab is hidden. The intro then
// neither runs nor has anything to catch up when the tab shows again.

// A clock over `wallNow` (milliseconds, as performance.now gives them),
// standing still from the start when `hidden`.
export function pageClock(wallNow, hidden) {
  // When the tab went out of sight, or null while it shows.
  var hiddenSince = hidden ? wallNow() : null;
  // The milliseconds of every hidden stretch that has ended.
  var hiddenTotal = 0;
  return {
    // The page's time in milliseconds.
    now: function () {
      return (hiddenSince !== null ? hiddenSince : wallNow()) - hiddenTotal;
    },
    // The tab went out of sight (again: nothing changes).
    hide: function () {
      if (hiddenSince === null) hiddenSince = wallNow();
    },
    // The tab shows (again: nothing changes).
    show: function () {
      if (hiddenSince === null) return;
      hiddenTotal += wallNow() - hiddenSince;
      hiddenSince = null;
    },
    // Whether the clock stands still.
    hidden: function () {
      return hiddenSince !== null;
    },
  };
}

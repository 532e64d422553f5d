// A link to a moment of the run: the page's address with #t=MOMENT, where
// MOMENT is a retrace (#t=1402) or a time in seconds (#t=20s), read by the
// intro's own parser in the wasm (WebMoment).

// The moment's text in the address's fragment `hash` (location.hash), or
// null when it names none.
export function momentIn(hash) {
  var found = /^#t=([^&]*)/.exec(hash);
  return found ? decodeURIComponent(found[1]) : null;
}

// The link of retrace `retrace` on the page at `href` (location.href): its
// address with the fragment replaced.
export function linkTo(href, retrace) {
  var hash = href.indexOf('#');
  return (hash < 0 ? href : href.slice(0, hash)) + '#t=' +
    Math.max(0, retrace);
}

// Where the browser build's tests and tools find what they work on; ctest
// sets these in the environment:
//   INTRO_WEB_DIR          the built folder (ctest: build/emscripten/web;
//                          make web: build/web)
//   INTRO_WEB_CONFORMANCE  the browser build's conformance checks
//                          (conformance.js), for its test alone
//   INTRO_CAPTURE          intro-capture of the host build
//   INTRO_CHROMIUM         the browser to drive; else `chromium` on PATH
function setting(name, what) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must name ${what}`);
  return value;
}
export const webDir = setting('INTRO_WEB_DIR', 'the built folder');
export const capturePath = () => setting('INTRO_CAPTURE', 'intro-capture');
export const conformancePath = () =>
  setting('INTRO_WEB_CONFORMANCE', 'conformance.js');

// The options under which node (process.execPath) runs emcc's output:
// fetch off, which that output needs under Node 18 and later.
export const nodeArgs = ['--no-experimental-fetch'];

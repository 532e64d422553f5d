// Where the browser build's tests and tools find what they work on; ctest
// sets these in the environment:
//   INTRO_WEB_DIR   the built folder (build/web)
//   INTRO_CAPTURE   intro-capture of the host build
//   INTRO_CHROMIUM  the browser to drive; else `chromium` on PATH
function setting(name, what) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must name ${what}`);
  return value;
}
export const webDir = setting('INTRO_WEB_DIR', 'the built folder');
export const capturePath = () => setting('INTRO_CAPTURE', 'intro-capture');

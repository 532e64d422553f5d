// Where the browser build's tests find what they work on; ctest sets these
// in the environment:
//   INTRO_WEB_DIR          the built folder (make web's build/web), read by
//                          tools/web/settings.mjs
//   INTRO_WEB_CONFORMANCE  the browser build's conformance checks
//                          (conformance.js), for its test alone
//   INTRO_WEB_RUNNER       the browser build's runner as morv-intro-capture
//                          (morv-intro-capture.js), for tools/web/capture.mjs
//   INTRO_WEB_PAGE_FILE    the page as one file (morv-intro.html)
//   INTRO_CAPTURE          morv-intro-capture of the host build
//   INTRO_CHROMIUM         the browser to drive; else `chromium` on PATH
export { nodeArgs, webDir } from '../../../tools/web/settings.mjs';

function setting(name, what) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must name ${what}`);
  return value;
}
export const capturePath = () => setting('INTRO_CAPTURE', 'morv-intro-capture');
export const conformancePath = () =>
  setting('INTRO_WEB_CONFORMANCE', 'conformance.js');
export const runnerPath = () =>
  setting('INTRO_WEB_RUNNER', 'the runner, morv-intro-capture.js');
export const pageFilePath = () =>
  setting('INTRO_WEB_PAGE_FILE', 'the page as one file, morv-intro.html');

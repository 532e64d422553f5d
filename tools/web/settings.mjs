// Where the browser build's node tools find what they work on, from the
// environment:
//   INTRO_WEB_DIR  the built folder, build/web (make web makes it; the
//                  test suite sets it)
export const webDir = process.env.INTRO_WEB_DIR;
if (!webDir) throw new Error('INTRO_WEB_DIR must name the built folder');

// The options under which node (process.execPath) runs emcc's output:
// fetch off, which that output needs under Node 18 and later.
export const nodeArgs = ['--no-experimental-fetch'];

// The build's steps for the page (frontends/web/CMakeLists.txt runs them,
// under NODE_PATH=/usr/share/nodejs where Debian keeps acorn, the parser
// that emcc's own optimiser uses):
//
//   node page-build.mjs script ENTRY OUT
//     the page's script: ENTRY (an ES module) and the modules it imports,
//     each once and before the modules that import it, as one classic
//     script, which Chromium also runs from a file:// page (it loads no
//     modules there). Their imports and the word `export` go, the code
//     stays as it is, all of it inside one function's scope.
//   node page-build.mjs embed GLUE WASM OUT
//     emcc's intro.js with the wasm inside: gzipped (by zopfli, whose gzip
//     is 5 % smaller than zlib's best) and in base64, as the string
//     `introWasm`, which the page unpacks (DecompressionStream) and hands
//     to createIntro. A script is the one thing a file:// page may load;
//     gzip before base64 keeps it as small, gzipped, as the wasm.
//   node page-build.mjs single HTML OUT
//     the page as one file: HTML with each <script src> beside it put
//     inside, and the preview picture's lines left out where they name a
//     file beside it (not an address of its own, make web SITE=...).
//   node page-build.mjs html HTML OUT
//     index.html with its style sheet's comments and blanks left out.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

function fail(message) {
  process.stderr.write(`page-build: ${message}\n`);
  process.exit(1);
}

// The names a module declares at its top level.
function topLevelNames(statement) {
  const declaration = statement.type === 'ExportNamedDeclaration'
    ? statement.declaration : statement;
  if (!declaration) return [];
  if (declaration.type === 'VariableDeclaration') {
    return declaration.declarations.map((d) => {
      if (d.id.type !== 'Identifier') fail('a destructuring at the top level');
      return d.id.name;
    });
  }
  return declaration.id ? [declaration.id.name] : [];
}

// The bundle of `entry` and its imports, as one classic script.
function script(entry) {
  const acorn = require('acorn');
  const done = new Map();  // file: its code with imports and exports gone
  const owner = new Map();  // a top-level name: the file that declares it
  function add(file, importer) {
    if (done.has(file)) return;
    if (!fs.existsSync(file)) fail(`${importer} imports ${file}: no such file`);
    done.set(file, null);  // an import cycle ends here
    const source = fs.readFileSync(file, 'utf8');
    const ast = acorn.parse(source, { ecmaVersion: 'latest', sourceType: 'module' });
    const cuts = [];  // [start, end) of the text that goes
    for (const statement of ast.body) {
      if (statement.type === 'ImportDeclaration') {
        for (const s of statement.specifiers) {
          if (s.type !== 'ImportSpecifier' || s.imported.name !== s.local.name)
            fail(`${file}: only plain named imports ({ name }) are bundled`);
        }
        add(path.resolve(path.dirname(file), statement.source.value), file);
        cuts.push([statement.start, statement.end]);
        continue;
      }
      if (statement.type.startsWith('Export')) {
        if (statement.type !== 'ExportNamedDeclaration' || !statement.declaration)
          fail(`${file}: only \`export\` before a declaration is bundled`);
        cuts.push([statement.start, statement.declaration.start]);
      }
      for (const name of topLevelNames(statement)) {
        if (owner.has(name))
          fail(`${name} is declared by both ${owner.get(name)} and ${file}`);
        owner.set(name, file);
      }
    }
    let code = source;
    for (const [start, end] of cuts.reverse())
      code = code.slice(0, start) + code.slice(end);
    done.delete(file);  // in the order finished: imports first
    done.set(file, `// ${path.basename(file)}\n${code}`);
  }
  add(path.resolve(entry), 'the command line');
  return `(function () {\n'use strict';\n${[...done.values()].join('\n')}})();\n`;
}

function embed(glue, wasm) {
  const packed = execFileSync('zopfli', ['-c', '--i15', wasm]);
  return `${fs.readFileSync(glue, 'utf8')}\n` +
    `var introWasm = '${packed.toString('base64')}';\n`;
}

function single(htmlFile) {
  const dir = path.dirname(htmlFile);
  let html = fs.readFileSync(htmlFile, 'utf8');
  if (/<meta property="og:image" content="https?:\/\//.test(html)) {
    return inline(dir, html);
  }
  const withoutPreview = html.replace(/^<meta [^>]*og:image[^>]*>\n/gm, '')
    .replace(/^(<meta name="twitter:card" content=")summary_large_image(">)$/m,
      '$1summary$2');
  if (withoutPreview === html) fail(`${htmlFile}: no preview picture's lines`);
  return inline(dir, withoutPreview);
}

// `html` with each <script src> of `dir` put inside.
function inline(dir, html) {
  let scripts = 0;
  html = html.replace(/<script src="([^"]+)"><\/script>/g, (tag, name) => {
    const code = fs.readFileSync(path.join(dir, name), 'utf8');
    // Inside <script> these would end it, or change how it is read.
    if (/<\/script|<!--/i.test(code)) fail(`${name} cannot go inside <script>`);
    ++scripts;
    return `<script>\n${code}</script>`;
  });
  if (scripts === 0) fail('the page has no <script src>');
  return html;
}

// `htmlFile` with its <style> without comments, line breaks and the blanks
// around punctuation (none of its values holds a string).
function html(htmlFile) {
  return fs.readFileSync(htmlFile, 'utf8').replace(/<style>([^]*?)<\/style>/,
    (all, css) => `<style>${css.replace(/\/\*[^]*?\*\//g, '')
      .replace(/\s*\n\s*/g, '').replace(/\s*([{};:,>])\s*/g, '$1')}</style>`);
}

const [what, ...args] = process.argv.slice(2);
const steps = {
  script: [1, script], embed: [2, embed], single: [1, single],
  html: [1, html],
};
if (!steps[what] || args.length !== steps[what][0] + 1)
  fail('usage: page-build.mjs script ENTRY OUT | embed GLUE WASM OUT | ' +
    'single HTML OUT | html HTML OUT');
const out = args.pop();
const text = steps[what][1](...args);
fs.writeFileSync(`${out}.tmp`, text);
fs.renameSync(`${out}.tmp`, out);

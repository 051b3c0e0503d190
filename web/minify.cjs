// Shrinks one of the page's files for the build (web/build.sh), the
// sources staying as they are, comments and all:
//   node web/minify.cjs IN OUT      (Debian's node-terser, on NODE_PATH)
// A script gets terser's local names and folded constants; its top-level
// names stay, as the page's scripts, the library and the tests reach each
// other's by name. A sheet or a page loses its comments and indentation.
'use strict';
const {minify} = require('terser');
const {readFileSync, writeFileSync} = require('node:fs');

const [input, output] = process.argv.slice(2);
const source = readFileSync(input, 'utf8');

function fail(message) {
  console.error(`minify.cjs: ${input}: ${message}`);
  process.exit(1);
}

// The lines web/stamp.py rewrites (sw.js's version, hashes and titles),
// kept whole at the head, where its line-anchored patterns find them:
// terser would join them with the next declarations.
const STAMPED = /^const (VERSION|FILES|TITLES) = .*;$/gm;

async function script(code) {
  const stamped = code.match(STAMPED) || [];
  const body = code.replace(STAMPED, '');
  const strict = /^\s*(\/\/.*\n\s*)*'use strict';/.test(body);
  const preamble = stamped.length ? (strict ? "'use strict';\n" : '') + stamped.join('\n') : undefined;
  const result = await minify(body, {compress: {passes: 2}, mangle: true, format: {preamble}});
  return result.code;
}

// No sheet or page here puts a comment's opening inside a string, nor
// anything but markup after a line's indentation (no <pre>, no <textarea>):
// the indentation is white space that the page collapses anyway.
function markup(code, comments) {
  return code.replace(comments, '').replace(/^[ \t]+/gm, '').replace(/\n{2,}/g, '\n');
}

const kinds = {
  '.js': script,
  '.cjs': script,
  '.css': (code) => markup(code, /\/\*[\s\S]*?\*\//g),
  '.html': (code) => markup(code, /<!--[\s\S]*?-->/g),
};
const kind = kinds[/\.[a-z]+$/.exec(input)?.[0]];
if (!kind) fail('not a script, sheet or page');
Promise.resolve(kind(source)).then((code) => writeFileSync(output, code), (error) => fail(error.message));

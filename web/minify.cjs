// Shortens tolvane.js's local names and folds its constants (web/build.sh):
//   node web/minify.cjs IN OUT      (Debian's node-terser, on NODE_PATH)
'use strict';
const {minify} = require('terser');
const {readFileSync, writeFileSync} = require('node:fs');

const [input, output] = process.argv.slice(2);
minify(readFileSync(input, 'utf8'), {compress: {passes: 2}, mangle: true}).then((result) => {
  writeFileSync(output, result.code);
}, (error) => {
  console.error(`minify.cjs: ${input}: ${error.message}`);
  process.exit(1);
});

// Inside the module (--pre-js): the settings folder, filled before start-up
// reads it from what the page's store found (web/page/store.js), and the
// page's hooks that need the file system.

Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function() {
  // data/config/ is an ordinary in-memory folder; each save goes back to
  // the page's store (tolvane_persist_files in web/library.js).
  FS.mkdirTree('/data/config');
  var store = Module['tolvaneStore'];
  if (!store) return;
  addRunDependency('tolvane-settings');
  store.ready.then(function(found) {
    if (found.settings) FS.writeFile('/data/config/config.dat', found.settings);
    if (found.notice && Module['tolvaneNotice']) Module['tolvaneNotice'](found.notice);
    removeRunDependency('tolvane-settings');
  });
});

// The settings file's text as the game last wrote it, or null.
Module['tolvaneReadSettings'] = function() {
  try {
    return FS.readFile('/data/config/config.dat', {encoding: 'utf8'});
  } catch (e) {
    return null;
  }
};

// Inside the module (--pre-js): the settings folder kept in IndexedDB, and
// the page's hooks that need the file system.

Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function() {
  // data/config/ is Emscripten's IDBFS: loaded here, before start-up reads
  // the settings; each save writes it back (tolvane_persist_files in
  // web/library.js).
  FS.mkdirTree('/data/config');
  FS.mount(IDBFS, {}, '/data/config');
  addRunDependency('tolvane-settings');
  FS.syncfs(true, function(error) {
    if (error && Module['tolvaneNotice']) {
      Module['tolvaneNotice']('This browser keeps no storage for this page: ' +
                              'the best score is lost when the page closes.');
    }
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

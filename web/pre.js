// Inside the module (--pre-js): the settings folder, filled before start-up
// reads it from what the page's store found (web/page/store.js), and the
// page's hooks that need the file system.

Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function() {
  // data/config/ is an ordinary in-memory folder; each save goes back to
  // the page's store (tolvane_persist_files in web/library.js).
  FS.mkdirTree('/@CONFIG_FOLDER@');
  var store = Module['tolvaneStore'];
  if (!store) return;
  addRunDependency('tolvane-settings');
  store.start(tolvaneSettingsFormat()).then(function(found) {
    if (found.settings) FS.writeFile('/@CONFIG_FOLDER@/@SETTINGS_FILE@', found.settings);
    if (found.notice && Module['tolvaneNotice']) Module['tolvaneNotice'](found.notice);
    removeRunDependency('tolvane-settings');
  });
});

// The game's reading and merge of the settings file, for the store
// (src/game/settings_web.cpp): fold(stored, saving) folds the bytes of a
// save (or null: none) into the stored settings record's (or null) and
// returns {keepAside: the stored record is to be kept aside, saved: the
// save was a settings file, settings: the bytes that stay, or null}. At
// most the largest settings file's bytes are copied in; the stored
// record's length says whether it is larger.
function tolvaneSettingsFormat() {
  var largest = _tolvane_settings_largest();
  var KEEP_ASIDE = @kSettingsKeepAside@;
  var SAVED = @kSettingsSaved@;
  function copyIn(bytes, at) {
    if (bytes) HEAPU8.set(bytes.subarray(0, largest), at);
    return bytes ? bytes.length : -1;
  }
  return {
    fold: function(stored, saving) {
      var answer = _tolvane_fold_settings(copyIn(stored, _tolvane_settings_stored()),
                                          copyIn(saving, _tolvane_settings_saving()));
      var size = _tolvane_folded_size();
      var at = _tolvane_folded_settings();
      return {
        keepAside: (answer & KEEP_ASIDE) !== 0,
        saved: (answer & SAVED) !== 0,
        settings: size < 0 ? null : HEAPU8.slice(at, at + size),
      };
    },
  };
}

// Whether the game opened its screen full screen, as its settings asked
// (src/game/startup.cpp), or null before it has opened one: the page can
// show it so only in answer to the player.
Module['tolvaneAskedFullScreen'] = function() {
  var screen = SDL.screen && SDL.surfaces[SDL.screen];
  return screen ? (screen.flags & @kSdlFullScreen@) !== 0 : null;
};

// The settings file's text as the game last wrote it, or null.
Module['tolvaneReadSettings'] = function() {
  try {
    return FS.readFile('/@CONFIG_FOLDER@/@SETTINGS_FILE@', {encoding: 'utf8'});
  } catch (e) {
    return null;
  }
};

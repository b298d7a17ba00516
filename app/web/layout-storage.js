// The panel layout (/config/imgui.ini) is kept in the browser's IndexedDB where the
// browser allows it. Where it does not (private windows, storage turned off) the
// viewer runs with the layout in memory only, without a word.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var folder = '/config';
  FS.mkdir(folder);
  try {
    if (typeof indexedDB === 'undefined') {
      return;
    }
    FS.mount(IDBFS, {}, folder);
  } catch (e) {
    return;
  }
  var saving = false;
  function save() {
    if (saving) {
      return;
    }
    saving = true;
    FS.syncfs(false, function () {
      saving = false;
    });
  }
  addRunDependency('layout');
  FS.syncfs(true, function () {
    removeRunDependency('layout');
    // The UI writes its layout file a few seconds after a change.
    setInterval(save, 5000);
    addEventListener('pagehide', save);
  });
});

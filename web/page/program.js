// program.js - the program that runs the panel: the compiled module
// index.html asked for before anything else, made into a fresh instance for
// each load and started on the demo or on a user's own files. `program` is
// the instance that runs the panel now and `numbers` the contract's numbers
// it gives (tokens, the left button's flag, the tick rate): the page writes
// none of them itself. Both are set here only, by the load (lifecycle.js).

export let program = null;  // the started instance, or null until the first load has started
export let numbers = null;

// A new instance of the program. index.html fetches and compiles it once
// (window.panelProgram, the one thing its head hands the scripts);
// emscripten's panel.js makes instances of it (createPanelModule). A
// program that cannot be had fails the load with the reason, instead of
// leaving the page loading for ever.
export function makeProgram() {
  let failed;
  const failure = new Promise((resolve, reject) => { failed = reject; });
  const made = createPanelModule({
    instantiateWasm(imports, receive) {
      window.panelProgram.then((module) => {
        performance.mark('panel:compiled');
        return WebAssembly.instantiate(module, imports).then((instance) => {
          performance.mark('panel:instantiated');
          receive(instance, module);
        });
      }).catch(failed);
      return {};
    },
  });
  return Promise.race([made, failure]);
}

// The numbers of a new instance, which are the page's from then on.
export function takeNumbers(next) {
  numbers = JSON.parse(next.UTF8ToString(next._PanelNumbers()));
  return numbers;
}

// Starts the demo (source null), or a user's panel ({panel, files: [{name,
// bytes}]}) from its files written where the program reads them. False
// when it did not start; the program says why (_PanelError).
export function startProgram(next, source) {
  if (!source) return next._PanelStart();
  // Every name is checked before any file is written: none lands outside the folder.
  for (const f of source.files)
    if (!next.ccall('PanelOwnFileName', 'number', ['string'], [f.name])) return false;
  next.FS.mkdir(numbers.ownFolder);
  for (const f of source.files) next.FS.writeFile(numbers.ownFolder + '/' + f.name, f.bytes);
  return next.ccall('PanelStartFile', 'number', ['string'], [source.panel]);
}

// A started instance runs the panel from now on; the one before is let go.
export function runProgram(next) {
  program = next;
}

// A token set to a finite value; false when there is no program, the value
// is not finite or the program refused it.
export function setToken(token, value) {
  return !!(program && Number.isFinite(value) && program._PanelSetToken(token, value));
}

// help.js - the short help: what the panel is, the engine's start order,
// and every control by its name, window by window, from the program's own
// list of areas. It can be closed, and the Help button opens it again; a
// closed help stays closed on the next visit.
export function setUpHelp() {
  const KEY = 'panel-help-closed';
  const $ = (id) => document.getElementById(id);
  const help = $('help');
  const open = $('help-open');

  function show(on) {
    help.hidden = !on;
    open.setAttribute('aria-expanded', String(on));
    try {
      if (on) localStorage.removeItem(KEY); else localStorage.setItem(KEY, '1');
    } catch (error) { /* storage off: the help opens each visit */ }
  }

  let closed = false;
  try { closed = localStorage.getItem(KEY) === '1'; } catch (error) { /* as above */ }
  help.hidden = closed;
  open.setAttribute('aria-expanded', String(!closed));
  $('help-close').addEventListener('click', () => { show(false); open.focus(); });
  open.addEventListener('click', () => show(help.hidden));
  help.addEventListener('keydown', (e) => { if (e.key === 'Escape') show(false); });

  // Every control once: the two sides of a control are one line.
  document.addEventListener('panel:areas', (e) => {
    const list = $('help-controls');
    list.textContent = '';
    for (const view of e.detail.views) {
      if (!view.areas.length) continue;
      const title = document.createElement('dt');
      title.textContent = view.title;
      const item = document.createElement('dd');
      // The file's order (the program lists the gauge drawn last first),
      // each gauge's areas in its own order.
      const gauges = [...new Set(view.areas.map((a) => a.gauge))].reverse();
      const controls = [];
      for (const area of gauges.flatMap((g) => view.areas.filter((a) => a.gauge === g))) {
        const known = controls.find((c) => c.gauge === area.gauge && c.control === area.control);
        if (known) known.names.push(area.name);
        else controls.push({ gauge: area.gauge, control: area.control, names: [area.name] });
      }
      item.textContent = controls.map((c) => c.names.length > 1 ? `${c.control} (up and down)` : c.names[0]).join('; ');
      list.append(title, item);
    }
  });
}

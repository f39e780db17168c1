// @ts-check
// Writing a run's outputs into the folder that holds its inputs, where the
// browser lets a page write a folder (a FileSystemDirectoryHandle). Names
// match as DOS matches them, without regard to ASCII case: an output goes
// under the spelling that stands in the folder, and a name that stands
// under two spellings, or as a folder, is refused before anything is
// written. Each file is written whole through createWritable(), which
// replaces the name only at close(), so no name ever holds half a file
// and nothing is written through a link.
function hiresgenFolder() {
  'use strict';
  const fold = (name) => name.replace(/[a-z]/g, (c) => c.toUpperCase());
  const reason = (e) => (e && e.name ? e.name : String(e));

  // The folder's entries, by their folded name.
  async function listing(dir) {
    const entries = new Map();
    for await (const [name, handle] of dir.entries()) {
      const key = fold(name);
      if (!entries.has(key)) entries.set(key, []);
      entries.get(key).push({ name, kind: handle.kind });
    }
    return entries;
  }

  // What writing names into dir would do, before anything is written: for
  // each name, the spelling it goes under (target), whether a file stands
  // there (exists), and why it may not be written (refused, else null).
  // A name the listing hides (a link) is asked for on its own.
  async function plan(dir, names) {
    const entries = await listing(dir);
    const steps = [];
    for (const name of names) {
      const there = entries.get(fold(name)) || [];
      const step = { name, target: name, exists: false, refused: null };
      if (there.length > 1) {
        step.refused = `the folder holds it under ${there.length} spellings (${there.map((e) => e.name).join(', ')})`;
      } else if (there.length === 1 && there[0].kind !== 'file') {
        step.target = there[0].name;
        step.refused = 'a folder stands under that name';
      } else if (there.length === 1) {
        step.target = there[0].name;
        step.exists = true;
      } else {
        try {
          await dir.getFileHandle(name);
          step.exists = true;
        } catch (e) {
          if (reason(e) !== 'NotFoundError') step.refused = `the browser will not write under that name (${reason(e)})`;
        }
      }
      steps.push(step);
    }
    return steps;
  }

  // Writes each step's bytes (blobOf(step) gives a Blob) in order, and
  // stops at the first failure. Each step gets its outcome: 'written' (a
  // new file), 'replaced', 'failed' (with why; an old file there keeps its
  // bytes, a new one is taken away again) or 'left' (not tried).
  async function write(dir, steps, blobOf) {
    let failed = false;
    for (const step of steps) {
      if (failed) {
        step.outcome = 'left';
        continue;
      }
      let handle = null;
      let writable = null;
      try {
        handle = await dir.getFileHandle(step.target, { create: true });
        writable = await handle.createWritable();
        await writable.write(blobOf(step));
        await writable.close();
        step.outcome = step.exists ? 'replaced' : 'written';
      } catch (e) {
        failed = true;
        step.outcome = 'failed';
        step.why = reason(e);
        if (writable) await writable.abort().catch(() => {});
        // The empty file that getFileHandle made for a new name goes again.
        if (handle && !step.exists) {
          const left = await handle.getFile().then((f) => f.size, () => -1);
          if (left === 0) await dir.removeEntry(step.target).catch(() => {});
        }
      }
    }
    return steps;
  }

  // The inputs (each a File as it was read) that dir no longer holds as
  // they were: gone, or another size or time. Each {name, how}.
  async function changed(dir, files) {
    const entries = await listing(dir);
    const out = [];
    for (const f of files) {
      const there = (entries.get(fold(f.name)) || []).find((e) => e.name === f.name && e.kind === 'file');
      let now = null;
      try {
        now = there ? await (await dir.getFileHandle(f.name)).getFile() : null;
      } catch (e) {
        now = null;
      }
      if (!now) out.push({ name: f.name, how: 'gone' });
      else if (now.size !== f.size || now.lastModified !== f.lastModified) out.push({ name: f.name, how: 'changed' });
    }
    return out;
  }

  // Whether the browser can give the page a folder to write.
  const can = () => typeof self.showDirectoryPicker === 'function';

  /** @type {{plan: typeof plan, write: typeof write, changed: typeof changed, can: typeof can, fold: typeof fold}} */
  const api = { plan, write, changed, can, fold };
  return api;
}

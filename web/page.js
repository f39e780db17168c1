// The page: the selection, the worker that runs the module over it, the
// report as the program printed it and the files it made.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);

  // What the program reads, in the order it looks: the driver under
  // either name, the .DRV first.
  const inputs = [
    { what: 'the EGA driver', names: ['EGAHIRES.DRV', 'EGAHIRES.EXE'] },
    { what: 'the setup program', names: ['SETUP.EXE'] },
    { what: 'the driver\'s first companion', names: ['EGAHIRES.GRB'] },
    { what: 'the driver\'s second companion', names: ['EGAHIRES.LGO'] },
  ];
  const inputNames = inputs.flatMap((i) => i.names);

  // The run happens in a worker, which can read a picked file a block at a
  // time as the module asks for it: a large companion neither freezes the
  // page nor is held whole.
  function workerMain(hostFactory, moduleBase64) {
    const host = hostFactory();
    const module = new WebAssembly.Module(Uint8Array.from(atob(moduleBase64), (c) => c.charCodeAt(0)));
    const reader = new FileReaderSync();
    const windowSize = 64 << 20;
    let copied = 0;
    let lastReport = 0;
    function pageFile(file) {
      let start = 0;
      let bytes = new Uint8Array(0);
      return {
        name: file.name,
        size: file.size,
        read(position, count) {
          // A window that reaches the file's end serves every later read
          // of it, and a second copy of a file is read from the same window.
          const end = start + bytes.length;
          if (position < start || (position + count > end && end < file.size)) {
            start = position;
            bytes = new Uint8Array(reader.readAsArrayBuffer(file.slice(position, position + Math.max(count, windowSize))));
            copied += bytes.length;
            if (copied - lastReport >= 32 << 20) {
              lastReport = copied;
              self.postMessage({ type: 'progress', copied });
            }
          }
          return bytes.subarray(position - start, position - start + count);
        },
      };
    }
    self.onmessage = (event) => {
      const ask = event.data;
      if (ask.type === 'find') {
        self.postMessage({ type: 'found', serial: ask.serial, found: host.find(module, ask.names.map((name) => ({ name })), ask.wanted) });
        return;
      }
      copied = lastReport = 0;
      const result = host.run(module, ask.files.map(pageFile), { pack: (pieces) => [new Blob(pieces)] });
      const outputs = result.outputs.map((o) => ({ name: o.name, blob: o.pieces[0] || new Blob([]), size: o.size, crc: o.crc, whole: o.closed && o.ok }));
      self.postMessage({ type: 'done', status: result.status, crash: result.crash, report: result.report, outputs });
    };
  }

  let worker;
  try {
    worker = new Worker(URL.createObjectURL(new Blob(
      [`(${workerMain})(${hiresgenHost}, '${hiresgenModule}');`], { type: 'text/javascript' })));
  } catch (e) {
    $('convert').disabled = true;
    $('status').dataset.state = 'failed';
    $('status').setAttribute('role', 'alert');
    $('status').textContent = `The conversion failed: the page could not run it (${e.message}).`;
    return;
  }

  // The selection is one directory: a later file of the same name takes an
  // earlier one's place, as a copy into one folder would.
  const selection = new Map();
  let serial = 0;
  let running = false;
  let urls = [];
  let startedAt = 0;

  function add(files, leftOut) {
    for (const f of files) selection.set(f.name, f);
    showSelection(leftOut || 0);
  }

  const upper = (name) => name.replace(/[a-z]+/g, (s) => s.toUpperCase());
  const bytes = (n) => `${n.toLocaleString('en')} byte${n === 1 ? '' : 's'}`;

  function showSelection(leftOut) {
    const files = [...selection.values()];
    worker.postMessage({ type: 'find', serial: ++serial, names: files.map((f) => f.name), wanted: inputNames });
    showSelection.pending = { files, leftOut };
  }

  function showFound(found) {
    const { files, leftOut } = showSelection.pending;
    const list = $('found');
    list.textContent = '';
    const used = new Set();
    let at = 0;
    for (const input of inputs) {
      const item = document.createElement('li');
      let chosen = null;
      let chosenAs = null;
      for (const name of input.names) {
        const index = found[at++];
        if (index >= 0 && chosen === null) {
          chosen = files[index];
          chosenAs = name;
        }
      }
      const title = input.names.join(' or ');
      if (chosen === null) {
        item.dataset.found = 'no';
        item.textContent = `${title}, ${input.what}: not in the selection`;
      } else {
        item.dataset.found = 'yes';
        used.add(chosen.name);
        const others = files.filter((f) => f !== chosen && upper(f.name) === chosenAs).map((f) => f.name);
        item.textContent = `${chosenAs}, ${input.what}: found as ${chosen.name}, ${bytes(chosen.size)}` +
          (others.length ? ` (also spelt ${others.join(', ')}; the first in byte order is read)` : '');
      }
      list.append(item);
    }
    const rest = files.length - used.size;
    const item = document.createElement('li');
    item.textContent = `${files.length} file${files.length === 1 ? '' : 's'} picked` +
      (rest ? `, ${rest} of them not read by the program` : '') +
      (leftOut ? `; ${leftOut} in subfolders left out, as the program reads only its own folder` : '');
    list.append(item);
  }

  function setStatus(state, text) {
    const status = $('status');
    status.dataset.state = state;
    status.setAttribute('role', state === 'failed' ? 'alert' : 'status');
    status.textContent = text;
  }

  function convert() {
    if (running) return;
    running = true;
    $('convert').disabled = true;
    for (const url of urls) URL.revokeObjectURL(url);
    urls = [];
    $('report').textContent = '';
    $('outputs').textContent = '';
    $('outputs-note').textContent = 'None yet.';
    $('zip-line').hidden = true;
    $('report-line').hidden = true;
    setStatus('running', 'Running\u2026');
    startedAt = performance.now();
    worker.postMessage({ type: 'run', files: [...selection.values()] });
  }

  function link(blob, name, text) {
    const a = document.createElement('a');
    const url = URL.createObjectURL(blob);
    urls.push(url);
    a.href = url;
    a.download = name;
    a.textContent = text;
    return a;
  }

  function finished(result) {
    const elapsed = performance.now() - startedAt;
    const report = $('report');
    for (const piece of result.report) {
      const span = document.createElement('span');
      span.className = piece.stream;
      span.textContent = piece.text;
      report.append(span);
    }
    const list = $('outputs');
    for (const o of result.outputs) {
      const item = document.createElement('li');
      item.append(link(o.blob, o.name, o.name), ` ${bytes(o.size)}` +
        (o.whole ? '' : ': incomplete, the run stopped while writing it'));
      list.append(item);
    }
    const made = result.outputs.length;
    const zip = made ? makeZip(result.outputs, new Date()) : null;
    if (zip) {
      const a = $('zip');
      a.href = URL.createObjectURL(zip);
      urls.push(a.href);
      a.textContent = result.status === 0 ? 'Download all of them as one zip' : 'Download the files made before the failure as one zip';
      $('zip-line').hidden = false;
    }
    const reportText = result.report.map((p) => p.text).join('');
    const errors = result.report.filter((p) => p.stream === 'err').map((p) => p.text).join('').trim();
    if (result.status === 0) {
      $('outputs-note').textContent = made > 1 && !zip ? 'Too large for one zip: download them one by one.' : 'Download each, or all at once.';
      setStatus('done', `Done: the program made ${made} files in ${Math.round(elapsed)} ms.`);
    } else if (result.status !== null) {
      $('outputs-note').textContent = made
        ? `Made before the failure, as the program leaves them on disk: ${made} file${made === 1 ? '' : 's'}, not a complete set.`
        : 'The program made no file.';
      setStatus('failed', `The conversion failed (exit status ${result.status}):\n${errors || reportText.trim() || 'the program said nothing.'}`);
    } else {
      $('outputs-note').textContent = 'The run did not finish: what it made is not a complete set.';
      setStatus('failed', `The conversion failed: the page could not run it (${result.crash}).`);
    }
    $('status').dataset.ms = elapsed.toFixed(1);
    const save = $('report-save');
    save.href = URL.createObjectURL(new Blob([reportText], { type: 'text/plain' }));
    urls.push(save.href);
    $('report-line').hidden = false;
    running = false;
    $('convert').disabled = false;
  }

  worker.onmessage = (event) => {
    const m = event.data;
    if (m.type === 'found') {
      if (m.serial === serial) showFound(m.found);
    } else if (m.type === 'progress') {
      setStatus('running', `Running\u2026 ${Math.round(m.copied / 1048576)} MB read`);
    } else {
      finished(m);
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    running = false;
    $('convert').disabled = false;
    setStatus('failed', `The conversion failed: the page could not run it (${event.message || 'the browser stopped it'}).`);
  };

  // Only the files directly in a picked folder: the program reads its own
  // folder, never a subfolder.
  function fromFolder(files) {
    const top = files.filter((f) => (f.webkitRelativePath || f.name).split('/').length <= 2);
    add(top, files.length - top.length);
  }

  $('files').addEventListener('change', (e) => { add([...e.target.files]); e.target.value = ''; });
  $('folder').addEventListener('change', (e) => { fromFolder([...e.target.files]); e.target.value = ''; });
  $('clear').addEventListener('click', () => { selection.clear(); showSelection(0); });
  $('convert').addEventListener('click', convert);

  // A drop anywhere on the page: files, and the files directly inside a
  // dropped folder.
  const drop = $('drop');
  window.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  window.addEventListener('dragleave', (e) => { if (!e.relatedTarget) drop.classList.remove('over'); });
  window.addEventListener('drop', async (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    const entries = [...e.dataTransfer.items].map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter(Boolean);
    if (entries.length === 0) {
      add([...e.dataTransfer.files]);
      return;
    }
    const files = [];
    let leftOut = 0;
    const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));
    for (const entry of entries) {
      if (entry.isFile) {
        files.push(await fileOf(entry));
        continue;
      }
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) break;
        for (const inner of batch) {
          if (inner.isFile) files.push(await fileOf(inner));
          else leftOut++;
        }
      }
    }
    add(files, leftOut);
  });

  showSelection(0);
})();

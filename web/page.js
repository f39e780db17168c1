// @ts-check
// The page: the selection, what the run will read of it, the run itself in
// a worker over the bytes the page read, the outcome in one of three
// states, the report as the program printed it and the files it made.
(function () {
  'use strict';
  /** @type {(id: string) => any} the page's own elements, each of the kind page.html gives it */
  const $ = (id) => document.getElementById(id);
  // A page that cannot start says so where the user looks, and why, with
  // nothing left to press.
  function broken(title, detail) {
    for (const b of document.querySelectorAll('button')) b.disabled = true;
    $('convert').setAttribute('aria-disabled', 'true');
    const status = $('status');
    status.dataset.state = 'failed';
    status.textContent = '';
    for (const [text, cls] of [[`\u2716 ${title}`, 'title'], [detail, '']]) {
      const p = document.createElement('p');
      p.className = cls;
      p.textContent = text;
      status.append(p);
    }
    $('convert-why').textContent = '';
  }
  if (typeof WebAssembly !== 'object') {
    broken('This browser runs no WebAssembly, which the page needs to convert the files.',
           'Turn WebAssembly on (in Firefox: javascript.options.wasm in about:config), or open the page in another browser.');
    return;
  }
  try {
  const host = hiresgenHost();
  const folders = hiresgenFolder();
  const moduleBytes = Uint8Array.from(atob(hiresgenModule), (c) => c.charCodeAt(0));
  const module = new WebAssembly.Module(moduleBytes);

  // The page's words for what the run reads, in the module's order of them.
  const roles = ['the EGA driver', 'the setup program', 'the driver\'s first companion', 'the driver\'s second companion'];

  // The page reads a file in pieces of this size, and runs in a worker once
  // the files to read pass it: below it a run takes a few milliseconds.
  const piece = 16 << 20;
  const bytes = (n) => `${n.toLocaleString('en')} byte${n === 1 ? '' : 's'}`;
  const megabytes = (n) => `${(n / 1048576).toLocaleString('en', { maximumFractionDigits: n < 10485760 ? 1 : 0 })} MB`;
  const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;
  const list = (items) => items.length < 2 ? items.join('') : `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`;

  // A large run happens in a worker over bytes the page read and handed
  // over: every engine lets a page read its picked files, not every one
  // lets a worker read them, and the page answers while a large companion
  // is copied. The page hands a large run's pieces over as it reads them:
  // the worker works out each file's CRC-32 a piece at a time while the
  // page reads on, a copy of all of a file takes it, and the outputs'
  // bytes come back as they are. A small run happens in the worker over
  // the files themselves where the worker may read them (asked once, with
  // a file the page makes), since Chromium gives a read begun by a click
  // in the page only at its next frame; elsewhere it happens in the page.
  function workerMain(hostFactory, moduleBase64) {
    const host = hostFactory();
    const module = new WebAssembly.Module(Uint8Array.from(atob(moduleBase64), (c) => c.charCodeAt(0)));
    const crc = host.crcOf(module);
    let held = new Map();
    // A run's outcome goes to the page with its outputs' buffers handed over, not copied.
    const post = /** @type {(message: any, transfer?: Transferable[]) => void} */ (self.postMessage.bind(self));
    const reply = (result) => post(result, [...new Set(result.outputs.flatMap((o) => o.pieces.map((p) => p.buffer)))]);
    // Each message the page sends, by its type: the probe of whether the
    // worker may read a picked file, a small run over the files themselves,
    // a piece of a large run's file as the page read it, and the large run
    // over the pieces held.
    const handlers = {
      async probe(m) {
        post({ type: 'reads', reads: await m.file.arrayBuffer().then(() => true, () => false) });
      },
      async read(m) {
        const unread = [];
        const files = await Promise.all(m.read.map(async (f, i) => {
          if (!f.file) return { name: f.name, pieces: null };
          try {
            return { name: f.name, pieces: [new Uint8Array(await f.file.arrayBuffer())] };
          } catch (e) {
            unread.push({ index: i, reason: e && e.name ? e.name : String(e) });
            return { name: f.name, pieces: null };
          }
        }));
        reply({ type: 'result', ...runOver(host, module, files), unread });
      },
      async piece(m) {
        if (!held.has(m.id)) held.set(m.id, { pieces: [], crc: 0 });
        const h = held.get(m.id);
        h.pieces.push(m.piece);
        h.crc = crc(h.crc, m.piece);
      },
      async run(m) {
        const files = m.files.map((f) => {
          const h = f.id === undefined ? null : held.get(f.id) || { pieces: [], crc: 0 };
          if (h === null || f.pieces === null) return f;
          return { name: f.name, pieces: h.pieces, crc: h.crc };
        });
        held = new Map();
        reply({ type: 'result', ...runOver(host, module, files), unread: [] });
      },
    };
    // A failure of the worker's own, or a message of no known type, ends
    // the run in the page's words, as the browser's error event would,
    // which an awaited one never raises.
    self.onmessage = (event) => {
      const m = event.data;
      const handler = m && Object.prototype.hasOwnProperty.call(handlers, m.type) ? handlers[m.type] : null;
      (handler ? handler(m) : Promise.reject(new Error(`the worker was sent a message it does not know (${m && m.type})`)))
        .catch((e) => post({ type: 'result', status: null, crash: String(e && e.message ? e.message : e), report: [], outputs: [], unread: [] }));
    };
  }

  // Runs the module over the page's files, each {name, pieces} with pieces
  // null where the page could not read it, and gives what the page shows.
  function runOver(host, module, files) {
    // A file is its pieces, all of one size but the last: a read within
    // one piece is a view of it, one across two is joined.
    const pageFile = (f) => ({
      name: f.name,
      size: f.pieces ? f.pieces.reduce((n, p) => n + p.length, 0) : 0,
      crc: f.crc,
      read(position, count) {
        if (f.pieces === null) throw new Error('not read');
        const size = f.pieces.length ? f.pieces[0].length : 0;
        const first = size ? Math.floor(position / size) : 0;
        if (first >= f.pieces.length) return new Uint8Array(0);
        const offset = position - first * size;
        const one = f.pieces[first];
        if (offset + count <= one.length || first + 1 === f.pieces.length) return one.subarray(offset, offset + count);
        const joined = new Uint8Array(Math.min(count, one.length - offset + f.pieces[first + 1].length));
        joined.set(one.subarray(offset));
        joined.set(f.pieces[first + 1].subarray(0, joined.length - (one.length - offset)), one.length - offset);
        return joined;
      },
    });
    // An output's pieces are kept as they are, a buffer of up to 16 MB each.
    const result = host.run(module, files.map(pageFile), { pack: (pieces) => pieces });
    const outputs = result.outputs.map((o) => ({ name: o.name, pieces: o.pieces, size: o.size, crc: o.crc, whole: o.whole }));
    return { status: result.status, crash: result.crash, report: result.report, outputs };
  }

  let worker = null;
  let workerReads = false;
  const workerUrl = (() => {
    try {
      return URL.createObjectURL(new Blob([`${runOver}\n(${workerMain})(${hiresgenHost}, '${hiresgenModule}');`],
                                          { type: 'text/javascript' }));
    } catch (e) {
      return null;
    }
  })();
  // A worker, started at load and again after a run is stopped, which
  // ends the run it was doing.
  function startWorker() {
    if (!workerUrl) return null;
    let w;
    try {
      w = new Worker(workerUrl);
      w.postMessage({ type: 'probe', file: new File(['a file of the page\'s own'], 'probe.txt') });
    } catch (e) {
      return null;
    }
    // Each message the worker sends, by its type: whether it may read a
    // picked file, and a run's outcome, which ends the run it was asked.
    const handlers = {
      reads(m) { workerReads = m.reads; },
      result(m) { answered(m); },
    };
    w.onmessage = (event) => handlers[event.data.type](event.data);
    w.onerror = (event) => {
      event.preventDefault();
      answered({ status: null, crash: event.message || 'the browser stopped the run', report: [], outputs: [], unread: [] });
    };
    return w;
  }
  worker = startWorker();

  // The selection is one directory: a later file of the same name takes an
  // earlier one's place, as a copy into one folder would.
  const selection = new Map();
  let looked = [];
  let running = false;
  let urls = [];
  let startedAt = 0;
  let leftOutOfFolder = 0;
  // What ends the run the worker is doing with its outcome, or with null
  // where the run is stopped; null when it does none.
  let pending = null;
  const answered = (result) => {
    const end = pending;
    pending = null;
    if (end) end(result);  // else a second word on a run already ended
  };
  const askWorker = (message, transfer) => new Promise((resolve) => {
    pending = resolve;
    worker.postMessage(message, transfer || []);
  });
  // The folder the selection came from, where the browser gave the page
  // one it may ask to write (a picked or dropped folder), else null; and
  // the last complete run's outputs and the files it read, which the page
  // may write into a folder; and whether it is writing them.
  let folder = null;
  let made = null;
  let writing = false;
  let runToken = 0;  // the run under way; a stopped one's late reads are dropped

  // A change of the selection takes the last run's outcome away with it.
  function add(files, leftOut, dir) {
    if (running || writing) {
      $('busy').hidden = false;
      return;
    }
    for (const f of files) selection.set(f.name, f);
    leftOutOfFolder += leftOut || 0;
    folder = dir || null;
    clearResults();
    $('busy').hidden = true;
    setStatus('idle', '');
    showSelection();
  }

  // Where a file came from: its folder path when a folder was picked.
  const from = (f) => f.webkitRelativePath || f.name;

  /**
   * An input as the run will look for it: the names it is tried under, its
   * role in the page's words, the name it is found under and the file
   * there, the other spellings beside it, and whether it is over its limit.
   * @typedef {ReturnType<typeof host.lookup>[number]} Name
   * @typedef {{names: Name[], role: string, input: Name | null, file: File | null, others: File[], large: boolean}} Group
   */

  // The inputs as the run will look for them: each with the names it is
  // tried under, the file it will read and the other spellings beside it.
  function groups() {
    const files = [...selection.values()];
    const inputs = host.lookup(module, files);
    /** @type {Group[]} */
    const result = [];
    for (const input of inputs) {
      if (input.instead && result.length) result[result.length - 1].names.push(input);
      else result.push({ names: [input], role: '', input: null, file: null, others: [], large: false });
    }
    for (const [i, g] of result.entries()) {
      g.role = roles[i] || 'an input';
      const chosen = g.names.find((n) => n.file >= 0);
      g.input = chosen || null;
      g.file = chosen ? files[chosen.file] : null;
      g.others = chosen ? chosen.spellings.filter((s) => s !== chosen.file).map((s) => files[s]) : [];
      g.large = chosen && chosen.limit > 0 && g.file.size > chosen.limit;
    }
    return { files, groups: result };
  }

  function showSelection() {
    const { files, groups: found } = groups();
    looked = found;
    const ul = $('found');
    ul.textContent = '';
    const problems = [];
    const read = new Set();
    for (const g of found) {
      const item = document.createElement('li');
      const title = g.names.map((n) => n.shown).join(' or ');
      item.dataset.name = g.names[0].name;
      if (!g.file && files.length === 0) {
        item.dataset.found = 'none';
        item.textContent = `${title}, ${g.role}: not picked yet`;
      } else if (!g.file) {
        item.dataset.found = 'no';
        item.textContent = `${title}, ${g.role}: missing, and the program needs it`;
        problems.push(`${title} is missing`);
      } else {
        read.add(g.file);
        item.dataset.found = g.large ? 'large' : 'yes';
        let text = `${g.input.shown}, ${g.role}: found as ${from(g.file)}, ${bytes(g.file.size)}`;
        if (g.large) {
          text += `: too large, the program takes at most ${bytes(g.input.limit)}`;
          problems.push(`${g.input.shown} is larger than ${bytes(g.input.limit)}`);
        }
        if (g.others.length) {
          const exact = g.file.name === g.input.name;
          text += ` (also spelt ${g.others.map(from).join(', ')}, which is not read: ` +
            (exact ? `the program reads the exact name ${g.input.name})` : 'the program reads the first in byte order)');
        }
        item.textContent = text;
      }
      ul.append(item);
    }
    const rest = files.filter((f) => !read.has(f));
    $('picked').textContent = files.length === 0 ? 'Nothing picked yet.' :
      `${plural(files.length, 'file', 'files')} picked` +
      (rest.length ? `, ${rest.length} of them not read by the program: ${list(rest.map(from))}` : '') +
      (leftOutOfFolder ? `; ${leftOutOfFolder} in subfolders left out, as the program reads only its own folder` : '') + '.';
    const why = $('convert-why');
    why.textContent = files.length === 0 ? 'Pick the files first.' :
      problems.length ? `Convert needs every file the program reads: ${list(problems)}.` : '';
    if (problems.length) why.dataset.bad = 'yes';
    else delete why.dataset.bad;
    if ($('status').dataset.state === 'idle') {
      setStatus('idle', files.length === 0 ? 'Pick the files, then press Convert.' :
        problems.length ? 'Convert waits for the files named beside it.' : 'Ready: press Convert.');
    }
    controls();
  }

  // What may be pressed: nothing that changes the selection during a run,
  // and Convert only when every input is there and within its limit.
  function controls() {
    for (const id of ['choose', 'choose-folder', 'clear']) $(id).disabled = running || writing;
    $('convert').setAttribute('aria-disabled', String(running || writing || $('convert-why').textContent !== ''));
    $('write').disabled = running || writing;
  }

  function setStatus(state, title, ...details) {
    const status = $('status');
    status.dataset.state = state;
    status.textContent = '';
    const icon = { done: '\u2714 ', warning: '\u26a0 ', failed: '\u2716 ' }[state] || '';
    const head = document.createElement('p');
    head.className = 'title';
    head.textContent = icon + title;
    status.append(head);
    for (const d of details) {
      const p = document.createElement('p');
      p.textContent = d;
      status.append(p);
    }
  }

  // Reads the files the run will open, each once, in pieces, showing the
  // share of their bytes read so far: each file's pieces, or null where
  // the browser would not give them (the reason kept in unread). With
  // send, each piece goes to it as it comes, and a file read whole is
  // given by its number there (id) in place of its pieces. Two pieces of
  // a file are asked for at once: Chromium reads two at a time twice as
  // fast as one.
  async function readInputs(files, wantedSet, send, token) {
    const wanted = [...wantedSet];
    const unread = [];
    const total = wanted.reduce((n, f) => n + f.size, 0);
    const progress = $('progress');
    let done = 0;
    // The share read goes to a line of its own, outside the live status,
    // which speaks only when the run starts, makes its files and ends.
    const show = () => {
      progress.value = total ? done / total : 1;
      $('share').textContent = `Reading the files: ${Math.floor(100 * (total ? done / total : 1))} % of ${megabytes(total)}`;
    };
    // A small read is over in a few milliseconds: changing the status
    // first would make the browser draw it before the bytes come, which
    // doubles a small run's time in Chromium.
    const large = total >= piece;
    progress.hidden = !large;
    $('share').hidden = !large;
    $('stop').hidden = !large;
    if (large) {
      setStatus('running', `Reading ${megabytes(total)} of files\u2026`);
      show();
    }
    const got = new Map();
    const ids = new Map(wanted.map((f, i) => [f, i]));
    await Promise.all(wanted.map(async (f) => {
      try {
        const pieces = [];
        const read = (at) => (f.size <= piece ? f : f.slice(at, at + piece)).arrayBuffer();
        let next = read(0);
        for (let at = 0; at < f.size; at += piece) {
          const bytes = new Uint8Array(await next);
          if (token !== runToken) return;
          if (at + piece < f.size) next = read(at + piece);
          done += bytes.length;
          if (send) send(ids.get(f), bytes);
          else pieces.push(bytes);
          if (f.size > piece) show();
        }
        got.set(f, pieces);
      } catch (e) {
        got.set(f, null);
        unread.push({ file: f, reason: e && e.name ? e.name : String(e) });
      }
    }));
    if (large) show();
    if (token !== runToken) return null;
    return { total, unread, files: files.map((f) => ({ name: f.name, pieces: got.has(f) ? got.get(f) : null, id: send ? ids.get(f) : undefined })) };
  }

  // Takes a run's outcome off the page: its report, its files and what
  // makes them, and what it offered to write.
  function clearResults() {
    for (const url of urls) URL.revokeObjectURL(url);
    urls = [];
    unmade.clear();
    blobs = new Map();
    made = null;
    $('report').textContent = '';
    $('report').removeAttribute('tabindex');
    $('outputs').textContent = '';
    $('outputs-note').textContent = 'None yet.';
    $('zip-line').hidden = true;
    $('report-line').hidden = true;
    $('folder-part').hidden = true;
    $('ask').hidden = true;
    $('written').textContent = '';
    delete $('written').dataset.state;
    for (const item of $('found').children) delete /** @type {HTMLElement} */ (item).dataset.failed;
  }

  async function convert() {
    if (running || $('convert').getAttribute('aria-disabled') === 'true') return;
    running = true;
    controls();
    clearResults();
    startedAt = performance.now();
    const token = ++runToken;
    const result = await run({ files: [...selection.values()], wanted: new Set(looked.filter((g) => g.file).map((g) => g.file)), token });
    if (result !== null && token === runToken) finished(result);
  }

  /**
   * Runs the module over a selection and gives its outcome, or null where
   * the run was stopped. How the bytes reach the module is its own: the
   * worker reads a small run's files itself where it may, the page reads
   * a large run's and hands each piece over as it comes, and elsewhere the
   * page reads the files and runs the module itself.
   * @param {{files: File[], wanted: Set<File>, token: number}} plan the
   *   selection in its order, the files the run opens, and the run's token
   * @returns {Promise<null | {status: number | null, crash?: string, report: {stream: string, text: string}[],
   *   outputs: any[], unread: {file: File, reason: string}[]}>}
   */
  async function run(plan) {
    const { files, wanted, token } = plan;
    const large = worker && [...wanted].reduce((n, f) => n + f.size, 0) >= piece;
    if (!large && workerReads) {
      const result = await askWorker({ type: 'read', read: files.map((f) => ({ name: f.name, file: wanted.has(f) ? f : null })) });
      return result && { ...result, unread: result.unread.map((u) => ({ file: files[u.index], reason: u.reason })) };
    }
    const send = large ? (id, bytes) => worker.postMessage({ type: 'piece', id, piece: bytes }, [bytes.buffer]) : null;
    const read = await readInputs(files, wanted, send, token);
    if (read === null) return null;
    $('stop').hidden = true;
    if (read.total >= piece) setStatus('running', 'Making the files\u2026');
    if (!large) return { ...runOver(host, module, read.files), unread: read.unread };
    const result = await askWorker({ type: 'run', files: read.files });
    return result && { ...result, unread: read.unread };
  }

  // A download's Blob is made when its link is first pressed, focused or
  // opened for its menu, before the browser follows it: a large copy's
  // Blob costs WebKit as long as reading the file did, and a user takes the
  // zip or the files, seldom both. Until then the link holds what makes it.
  const unmade = new Map();
  let blobs = new Map();
  function lazy(a, make) {
    a.href = '#';
    unmade.set(a, make);
  }
  // Where the Blob cannot be made, the link is not followed: its "#"
  // would save the page itself under the output's name.
  const makeNow = (e) => {
    const a = e.target instanceof Element ? e.target.closest('a') : null;
    const make = a && unmade.get(a);
    if (!make) return;
    try {
      a.href = URL.createObjectURL(make());
      unmade.delete(a);
      urls.push(a.href);
    } catch (error) {
      e.preventDefault();
      setStatus('failed', `The browser could not make ${a.download} ready to download.`,
                `It said: ${error && error.message ? error.message : error}. Close other tabs or pick fewer files, then convert again.`);
    }
  };
  for (const type of ['pointerdown', 'focusin', 'click', 'auxclick', 'contextmenu', 'dragstart']) {
    document.addEventListener(type, makeNow, true);
  }

  // An output's Blob, one for outputs of the same pieces (the two copies of
  // a companion). Each piece is folded into the Blob before it: WebKit
  // makes one Blob of many large pieces far more slowly than a Blob of a
  // Blob and a piece.
  const blobOf = (o) => {
    if (!blobs.has(o.pieces)) {
      blobs.set(o.pieces, o.pieces.reduce((b, p) => new Blob([b, p], { type: 'application/octet-stream' }),
                                          new Blob([], { type: 'application/octet-stream' })));
    }
    return blobs.get(o.pieces);
  };

  function link(o) {
    const a = document.createElement('a');
    lazy(a, () => blobOf(o));
    a.download = o.name;
    a.textContent = o.name;
    return a;
  }

  // The derived files of each input, from the report's "Creating" lines.
  function madeFrom(stdout) {
    const made = new Map();
    for (const m of stdout.matchAll(/^Creating (\S+) from (\S+):/gm)) {
      if (!made.has(m[2])) made.set(m[2], []);
      made.get(m[2]).push(m[1]);
    }
    return made;
  }

  // Marks the inputs that a failure line names, beside them in the list.
  function markFailed(errors) {
    for (const item of /** @type {HTMLCollectionOf<HTMLElement>} */ ($('found').children)) {
      const g = looked.find((x) => x.names[0].name === item.dataset.name);
      if (!g) continue;
      const names = g.names.flatMap((n) => [n.name, n.shown]).concat(g.file ? [g.file.name] : []);
      if (names.some((n) => errors.toUpperCase().includes(n.toUpperCase()))) {
        item.dataset.failed = 'yes';
        item.append(` \u2014 the run stopped here: ${errors}`);
      }
    }
  }

  function finished(result) {
    const elapsed = performance.now() - startedAt;
    const unread = result.unread;
    $('progress').hidden = true;
    $('share').hidden = true;
    $('stop').hidden = true;
    $('busy').hidden = true;
    const report = $('report');
    report.tabIndex = 0;
    for (const piece of result.report) {
      const span = document.createElement('span');
      span.className = piece.stream;
      span.textContent = piece.text;
      report.append(span);
    }
    const text = (stream) => result.report.filter((p) => p.stream === stream).map((p) => p.text).join('');
    const reportText = result.report.map((p) => p.text).join('');
    const errors = text('err').trim().replace(/\s*\r?\n\s*/g, ' ');
    const ul = $('outputs');
    const whole = result.outputs.filter((o) => o.whole);
    for (const o of result.outputs) {
      const item = document.createElement('li');
      if (o.whole) {
        item.append(link(o), ` ${bytes(o.size)}`);
      } else {
        item.className = 'cut';
        item.textContent = `${o.name}: not made in full (the run stopped after ${bytes(o.size)} of it), so it is left out`;
      }
      ul.append(item);
    }
    const zip = whole.length ? makeZip(whole.map((o) => ({ ...o, blob: () => blobOf(o) })), new Date()) : null;
    if (zip) {
      const a = $('zip');
      lazy(a, zip);
      a.textContent = result.status === 0 ? 'Download all (zip)' :
        `Download the ${plural(whole.length, 'file', 'files')} made before the failure (zip)`;
      a.className = result.status === 0 ? '' : 'minor';
      $('zip-line').hidden = false;
    }
    // Why the browser gave no bytes. Where it gave those of another file
    // of the run, or says the file is not found, it reads files: the one it
    // would not give was removed, moved or changed since it was picked.
    // Only where it gave none may it be a browser that lets no page opened
    // as a file read files.
    const wantedCount = new Set(looked.filter((g) => g.file).map((g) => g.file)).size;
    const readSome = unread.length < wantedCount || unread.every((u) => u.reason === 'NotFoundError');
    const fileNote = [];
    const one = unread.length === 1;
    if (unread.length && readSome) {
      fileNote.push(`${list(unread.map((u) => from(u.file)))} could not be read: ${one ? 'it was' : 'they were'} removed, moved or changed since ${one ? 'it was' : 'they were'} picked. Pick ${one ? 'it' : 'them'} again, then convert.`);
    } else if (unread.length) {
      fileNote.push(`The browser did not let the page read any of the files (${unread[0].reason}).` +
        (location.protocol === 'file:' ? ' Some browsers do not let a page opened as a file read files: open the page over http or in another browser.' : ''));
    }
    if (result.status === 0) {
      $('outputs-note').textContent = whole.length > 1 && !zip ? 'Too large for one zip: download them one by one.' : 'Download all at once, or each on its own.';
      const warnings = [...new Set([...text('err').matchAll(/^No pattern found in (\S+):/gm)].map((m) => m[1]))];
      if (warnings.length === 0) {
        made = { outputs: whole, inputs: [...new Set(looked.filter((g) => g.file).map((g) => g.file))] };
        offerFolder();
        setStatus('done', `Done: the program made ${plural(whole.length, 'file', 'files')}.`,
          'Copy them into the environment\'s folder on the DOS disk, then run vgasetup.exe there to choose the new driver.');
      } else {
        const made = madeFrom(text('out'));
        const copies = [...new Set(warnings.flatMap((w) => made.get(w) || []))];
        const empty = looked.filter((g) => g.file && g.file.size === 0).map((g) => g.input.shown);
        setStatus('warning', `Done, with a warning: no pattern found in ${list(warnings)}.`,
          `${copies.length ? list(copies) : 'Its new files'} ${copies.length === 1 ? 'is an unchanged copy' : 'are unchanged copies'}, ` +
          'which will not give the new display modes: that file is not a version hiresgen knows, or not the environment\'s own.' +
          (empty.length ? ` ${list(empty)} ${empty.length === 1 ? 'is' : 'are'} empty (0 bytes).` : ''),
          'Check that you picked the files from the environment\'s own folder, and do not install these copies as new drivers.');
      }
    } else if (result.status !== null) {
      $('outputs-note').textContent = whole.length
        ? `Made before the failure, as the program leaves them on disk: ${plural(whole.length, 'file', 'files')}, not a complete set.`
        : 'The program made no file.';
      markFailed(errors);
      setStatus('failed', 'The conversion failed.', `The program stopped: ${errors || 'it said nothing.'}`, ...fileNote);
      if (unread.length && readSome) {
        const again = document.createElement('button');
        again.type = 'button';
        again.id = 'pick-again';
        again.textContent = one ? `Pick ${from(unread[0].file)} again` : 'Pick them again';
        again.addEventListener('click', () => $('files').click());
        $('status').append(again);
      }
    } else {
      $('outputs-note').textContent = 'The run did not finish: what it made is not a complete set.';
      setStatus('failed', 'The conversion failed: the page could not run it.', `The browser said: ${result.crash}.`);
    }
    $('status').dataset.ms = elapsed.toFixed(1);
    $('status').dataset.runs = String(Number($('status').dataset.runs || 0) + 1);
    const save = $('report-save');
    save.href = URL.createObjectURL(new Blob([reportText], { type: 'text/plain' }));
    urls.push(save.href);
    $('report-line').hidden = false;
    running = false;
    controls();
    // The outcome is where the reader goes next: focus and view move there.
    $('status').focus({ preventScroll: true });
    $('results').scrollIntoView({ block: 'start' });
  }

  // After a complete run: where the browser can write a folder, the button
  // that writes the files into the one they came from; elsewhere one
  // sentence, and the downloads are the way.
  function offerFolder() {
    $('folder-part').hidden = false;
    const can = folders.can();
    $('write').hidden = !can;
    $('folder-note').textContent = !can
      ? 'This browser cannot write into a folder: download the files, then move them into the environment\'s folder.'
      : folder ? `Puts the ${plural(made.outputs.length, 'file', 'files')} beside the ones you picked, in ${folder.name || 'their folder'}.`
        : 'Asks for the folder that holds the files you picked, and puts the new ones beside them.';
  }

  // The outcome of writing into the folder, as a title, sentences and,
  // where files were tried, the list of what became of each.
  function wrote(state, title, details, steps) {
    const box = $('written');
    box.textContent = '';
    box.dataset.state = state;
    const head = document.createElement('p');
    head.className = 'title';
    head.textContent = title;
    box.append(head);
    for (const d of details) {
      const p = document.createElement('p');
      p.textContent = d;
      box.append(p);
    }
    if (steps) {
      const words = { written: 'written, new', replaced: 'replaced: the old file is gone', failed: 'not written',
                      left: 'not written' };
      const ul = document.createElement('ul');
      for (const step of steps) {
        const li = document.createElement('li');
        li.dataset.name = step.target;
        li.dataset.outcome = step.outcome;
        const kept = step.exists && (step.outcome === 'failed' || step.outcome === 'left');
        li.textContent = `${step.target}: ${kept ? 'left as it was' : words[step.outcome]}`;
        ul.append(li);
      }
      box.append(ul);
    }
    box.focus({ preventScroll: true });
  }

  // Asks once before files in the folder are replaced; true to go on.
  function ask(names) {
    $('ask-text').textContent = `The folder already holds ${list(names)}. Replace ${names.length === 1 ? 'it' : 'them'} with the new ${names.length === 1 ? 'file' : 'files'}?`;
    $('ask').hidden = false;
    $('replace').focus();
    return new Promise((resolve) => {
      const answer = (yes) => () => {
        $('ask').hidden = true;
        $('replace').onclick = null;
        $('keep').onclick = null;
        resolve(yes);
      };
      $('replace').onclick = answer(true);
      $('keep').onclick = answer(false);
    });
  }

  const said = (e) => (e && e.message ? e.message : String(e));
  const still = 'The downloads above still hold every file.';

  // Writes the last run's files into the folder they came from, or into one
  // the user picks now, after every check that can refuse: the folder may
  // be written, it holds the inputs as they were read, and no output's
  // name stands there under two spellings or as a folder.
  async function writeIntoFolder() {
    if (!made || running || writing) return;
    const run = made;
    writing = true;
    controls();
    try {
      let dir = folder;
      if (!dir) {
        try {
          dir = await self.showDirectoryPicker({ id: 'hiresgen', mode: 'readwrite' });
        } catch (e) {
          if (e && e.name === 'AbortError') return;
          wrote('refused', 'Nothing was written: the browser did not give the page a folder.', [`It said: ${said(e)}.`, still]);
          return;
        }
      }
      const where = dir.name || 'the folder';
      if (dir.requestPermission) {
        const answer = await dir.requestPermission({ mode: 'readwrite' }).catch((e) => said(e));
        if (answer !== 'granted') {
          wrote('refused', `Nothing was written: the browser did not let the page write into ${where}.`, [still]);
          return;
        }
      }
      const before = await folders.changed(dir, run.inputs);
      if (before.length) {
        const gone = before.filter((c) => c.how === 'gone').map((c) => c.name);
        const other = before.filter((c) => c.how === 'changed').map((c) => c.name);
        wrote('refused', `Nothing was written: ${where} does not hold the files as they were read.`, [
          ...(gone.length ? [`${list(gone)} ${gone.length === 1 ? 'is' : 'are'} not there.`] : []),
          ...(other.length ? [`${list(other)} changed since ${other.length === 1 ? 'it was' : 'they were'} read.`] : []),
          'Pick the files from that folder again and convert, then write.', still]);
        return;
      }
      const steps = await folders.plan(dir, run.outputs.map((o) => o.name));
      const refused = steps.filter((s) => s.refused);
      if (refused.length) {
        wrote('refused', `Nothing was written into ${where}.`,
          [...refused.map((s) => `${s.name}: ${s.refused}.`), 'Clear that from the folder, then write again.', still]);
        return;
      }
      const there = steps.filter((s) => s.exists).map((s) => s.target);
      if (there.length && !await ask(there)) {
        wrote('kept', 'Nothing was written: the files in the folder are as they were.', [still]);
        return;
      }
      const byName = new Map(run.outputs.map((o) => [o.name, o]));
      await folders.write(dir, steps, (s) => blobOf(byName.get(s.name)));
      const after = await folders.changed(dir, run.inputs);
      const changedNote = after.length
        ? [`${list(after.map((c) => c.name))} changed while the files were written, so what was written may not fit ${after.length === 1 ? 'it' : 'them'}: convert again.`]
        : [];
      const failed = steps.find((s) => s.outcome === 'failed');
      const names = (outcomes) => steps.filter((s) => outcomes.includes(s.outcome)).map((s) => s.target);
      if (failed) {
        const now = names(['written', 'replaced']);
        const old = steps.filter((s) => s.exists && (s.outcome === 'failed' || s.outcome === 'left')).map((s) => s.target);
        const none = steps.filter((s) => !s.exists && (s.outcome === 'failed' || s.outcome === 'left')).map((s) => s.target);
        wrote('failed', `Writing stopped at ${failed.target}: the browser said ${failed.why}.`, [
          now.length ? `New in ${where}: ${list(now)}.` : `Nothing new stands in ${where}.`,
          ...(old.length ? [`As ${old.length === 1 ? 'it was' : 'they were'}: ${list(old)}.`] : []),
          ...(none.length ? [`Not written: ${list(none)}.`] : []),
          ...changedNote, 'The set in the folder is not complete: download the files, or write again.', still], steps);
        return;
      }
      const replaced = names(['replaced']);
      wrote(after.length ? 'warning' : 'done', `Wrote the ${plural(steps.length, 'file', 'files')} into ${where}` +
        (replaced.length ? `, replacing ${list(replaced)}.` : '.'),
      [...changedNote, ...(after.length ? [] : ['Run vgasetup.exe there to choose the new driver.'])], steps);
    } catch (e) {
      wrote('failed', 'Writing into the folder failed.', [`The browser said: ${said(e)}.`, still]);
    } finally {
      writing = false;
      controls();
    }
  }

  // Stops a large run: its reads are let go, its worker ends, and nothing
  // of it is shown.
  function stop() {
    if (!running) return;
    runToken++;
    answered(null);
    if (worker) worker.terminate();
    worker = startWorker();
    running = false;
    $('progress').hidden = true;
    $('share').hidden = true;
    $('stop').hidden = true;
    setStatus('idle', 'Stopped: nothing was made. Press Convert to run it again.');
    controls();
    $('status').focus({ preventScroll: true });
  }
  $('stop').addEventListener('click', stop);

  // Only the files directly in a picked folder: the program reads its own
  // folder, never a subfolder.
  function fromFolder(files) {
    const top = files.filter((f) => (f.webkitRelativePath || f.name).split('/').length <= 2);
    add(top, files.length - top.length);
  }

  $('files').addEventListener('change', (e) => { add([...e.target.files]); e.target.value = ''; });
  $('folder').addEventListener('change', (e) => { fromFolder([...e.target.files]); e.target.value = ''; });
  $('choose').addEventListener('click', () => $('files').click());
  // A folder the browser gives as a handle, which the page may later ask
  // to write; else the folder input, which gives its files alone.
  $('choose-folder').addEventListener('click', async () => {
    if (!folders.can()) {
      $('folder').click();
      return;
    }
    let dir;
    try {
      dir = await self.showDirectoryPicker({ id: 'hiresgen', mode: 'read' });
    } catch (e) {
      if (!e || e.name !== 'AbortError') setStatus('failed', 'The browser did not give the page the folder.', `It said: ${e && e.message ? e.message : e}.`);
      return;
    }
    await fromHandle(dir);
  });
  $('clear').addEventListener('click', () => {
    if (running || writing) return;
    selection.clear();
    leftOutOfFolder = 0;
    folder = null;
    clearResults();
    setStatus('idle', '');
    showSelection();
  });
  $('write').addEventListener('click', () => writeIntoFolder());

  // The files directly in a folder the browser gave as a handle.
  async function fromHandle(dir) {
    const files = [];
    let leftOut = 0;
    try {
      for await (const entry of dir.values()) {
        if (entry.kind === 'file') files.push(await entry.getFile());
        else leftOut++;
      }
    } catch (e) {
      setStatus('failed', `The browser did not let the page read the folder ${dir.name}.`, `It said: ${e && e.message ? e.message : e}.`);
      return;
    }
    add(files, leftOut, dir);
  }
  $('convert').addEventListener('click', convert);

  // A drop anywhere on the page: files, and the files directly inside a
  // dropped folder.
  const drop = $('drop');
  window.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  window.addEventListener('dragleave', (e) => { if (!e.relatedTarget) drop.classList.remove('over'); });
  window.addEventListener('drop', async (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    if (running || writing) {
      $('busy').hidden = false;
      return;
    }
    const items = [...e.dataTransfer.items];
    // A folder's handle must be asked for before the drop's first await.
    const handles = items.map((i) => (i.getAsFileSystemHandle && folders.can() ? i.getAsFileSystemHandle().catch(() => null) : null));
    const entries = /** @type {any[]} */ (items.map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter(Boolean));
    // Files alone are taken as they come: only a folder needs its entries read.
    if (!entries.some((entry) => entry.isDirectory)) {
      add([...e.dataTransfer.files]);
      return;
    }
    if (items.length === 1 && entries.length === 1 && handles[0]) {
      const dir = await handles[0];
      if (dir && dir.kind === 'directory') {
        await fromHandle(dir);
        return;
      }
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

  showSelection();
  } catch (e) {
    broken('The page could not start.', `The browser said: ${e && e.message ? e.message : e}. Reload the page, or open it in another browser.`);
  }
})();

// @ts-check
// The page's side of the module's seam: runs the conversion module over a
// directory of files the caller holds, and keeps what the run makes. The
// same code runs in the page's worker and under node, in the tests.
function hiresgenHost() {
  'use strict';

  /**
   * An instance of the module, typed by its exports.
   * @param {WebAssembly.Module} module
   * @param {WebAssembly.Imports} imports
   * @returns {HiresgenInstance}
   */
  const instantiate = (module, imports) => /** @type {any} */ (new WebAssembly.Instance(module, imports));

  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  const grow = (memory, end) => {
    const needed = end - memory.buffer.byteLength;
    if (needed > 0) memory.grow(Math.ceil(needed / 65536));
  };
  // Writes a NUL-terminated string into the module's memory at at; the
  // first byte past it.
  function put(instance, at, text) {
    const e = encoder.encode(text);
    grow(instance.exports.memory, at + e.length + 1);
    const bytes = new Uint8Array(instance.exports.memory.buffer);
    bytes.set(e, at);
    bytes[at + e.length] = 0;
    return at + e.length + 1;
  }
  // A NUL-terminated string of the module's memory.
  function get(instance, at) {
    const bytes = new Uint8Array(instance.exports.memory.buffer);
    let end = at;
    while (bytes[end] !== 0) end++;
    return decoder.decode(bytes.subarray(at, end));
  }

  // Hands the module the directory: the names one after another where it
  // asks, then it lays its entries out as it keeps them. The first free
  // byte past them.
  function layListing(instance, names) {
    let end = instance.exports.names();
    for (const name of names) end = put(instance, end, name);
    const past = instance.exports.lay(names.length, end);
    if (past === 0) throw new Error('the module has no room for the listing');
    return past;
  }

  function noHost() { throw new Error('the module called the host outside a run'); }
  const idle = { read: noHost, create: noHost, write: noHost, close: noHost, rename: noHost, remove: noHost,
                 length: noHost, console: noHost, exit: noHost };

  // What a run over files (each {name}) would read, in the module's own
  // terms: for each name it reads, in the order it looks, that name, its
  // spelling in messages, whether it is tried only when the one before is
  // missing, the largest size it takes (0: any), the number of the file in
  // files that the run opens under it (-1: none), and the numbers of every
  // file that spells it in another letter case.
  function lookup(module, files) {
    const instance = instantiate(module, { host: idle });
    const x = instance.exports;
    const free = layListing(instance, files.map((f) => f.name));
    const inputs = [];
    for (let i = 0; i < x.inputs(); i++) {
      const name = get(instance, x.input_name(i));
      put(instance, free, name);
      const spellings = [];
      for (let f = 0; f < files.length; f++) if (x.spells(f, free)) spellings.push(f);
      inputs.push({ name, shown: get(instance, x.input_shown(i)), instead: x.input_instead(i) === 1,
                    limit: x.input_limit(i), file: x.find(free), spellings });
    }
    return inputs;
  }

  // A CRC-32 by the module's own, of bytes the caller gives a piece at a
  // time: crc(c, bytes) continues c over bytes, each part of them put in
  // the module's memory past its data.
  function crcOf(module) {
    const instance = instantiate(module, { host: idle });
    const at = (layListing(instance, []) + 7) & ~7;
    const part = 1 << 20;
    grow(instance.exports.memory, at + part);
    return (crc, bytes) => {
      for (let from = 0; from < bytes.length; from += part) {
        const some = bytes.subarray(from, from + part);
        new Uint8Array(instance.exports.memory.buffer).set(some, at);
        crc = instance.exports.crc32(crc, at, some.length) >>> 0;
      }
      return crc;
    };
  }

  class Exit {
    constructor(status) { this.status = status; }
  }

  // An output: its bytes as the run wrote them, in pieces, its size and its
  // CRC-32; whether it was closed, whether every write was kept, and
  // whether an input's read failed while it was open, which leaves it
  // short of the input it copies.
  // While every write so far was the bytes that an input's read gave at
  // the same offset, found unchanged, the output is a copy: it keeps that
  // input's file number and the views of the bytes the reads gave (copy),
  // and no bytes of its own; its CRC-32 is worked out when it stops being
  // one, once for each input and length.
  function newOutput(name) {
    return { name, pieces: [], staged: 0, stage: null, size: 0, crc: 0, closed: false, ok: true, cut: false,
             copy: { file: -1, views: [] } };
  }

  // Adds a view to views, joined to the last where it goes on in the same buffer.
  function addView(views, v) {
    const end = views[views.length - 1];
    if (end && end.buffer === v.buffer && end.byteOffset + end.length === v.byteOffset) {
      views[views.length - 1] = new Uint8Array(v.buffer, end.byteOffset, end.length + v.length);
    } else {
      views.push(v);
    }
  }
  const sameViews = (a, b) => a.length === b.length &&
    a.every((v, i) => v.buffer === b[i].buffer && v.byteOffset === b[i].byteOffset && v.length === b[i].length);

  // Runs the module once over files, each {name, size, read(position,
  // count), and optionally crc} whose read gives a Uint8Array of
  // up to count bytes, shorter only at the end, and throws on a read error;
  // the bytes it gives are kept as they are, and never changed after. A
  // file's crc, where the caller gives it, is the CRC-32 of all its size
  // bytes as its reads give them, which a copy of all of it takes. Returns the exit status (null
  // if the module stopped without one, with the reason in crash), the
  // report as the program wrote it, a piece per write on its stream, and
  // the outputs in the order they were made, those it gave up not whole. With options.pack, an
  // output's bytes gather in a buffer of options.packAt bytes, which pack
  // folds with the pieces before it and may keep as they are, since a
  // full buffer is never written again: a large output is then a few
  // large pieces rather than many small ones.
  function run(module, files, options = {}) {
    const pack = options.pack || null;
    const packAt = options.packAt || 16 << 20;
    const flush = (out) => {
      out.pieces = pack(out.stage ? [...out.pieces, out.stage.subarray(0, out.staged)] : out.pieces);
      out.staged = 0;
      out.stage = null;
    };
    const outputs = [];
    const report = [];
    // The last read's bytes as it gave them, also kept past the listing
    // (at shadow), where nothing of the run writes; and the CRC-32 of the
    // last copy of each input, which a copy of the same views takes, so
    // that two copies of one input work it out once.
    let last = null;
    let shadow = 0;
    const shadowSize = 65536;
    const crcs = new Map();
    const copyCrc = (copy, size) => {
      const f = files[copy.file];
      if (f.crc !== undefined && size === f.size) return f.crc;
      const known = crcs.get(copy.file);
      if (known && sameViews(known.views, copy.views)) return known.crc;
      let crc = 0;
      for (const v of copy.views) {
        for (let at = 0; at < v.length; at += shadowSize) {
          const part = v.subarray(at, at + shadowSize);
          memory().set(part, shadow);
          crc = instance.exports.crc32(crc, shadow, part.length) >>> 0;
        }
      }
      crcs.set(copy.file, { views: copy.views, crc });
      return crc;
    };
    // The packed pieces of each input's copies, by file: two whole copies
    // of one input share them.
    const packedCopies = new Map();
    let instance;
    const memory = () => new Uint8Array(instance.exports.memory.buffer);
    const host = {
      read(file, position, at, count) {
        try {
          const got = files[file].read(position, count);
          const m = memory();
          m.set(got, at);
          last = got.length <= shadowSize ? { file, position, bytes: got } : null;
          if (last) m.set(got, shadow);
          return got.length;
        } catch (e) {
          for (const out of outputs) if (!out.closed) out.cut = true;
          return -1;
        }
      },
      create(at, length) {
        const name = decoder.decode(memory().slice(at, at + length));
        outputs.push(newOutput(name));
        return files.length + outputs.length - 1;
      },
      write(file, at, count) {
        const out = outputs[file - files.length];
        try {
          const x = instance.exports;
          if (out.copy && last && (out.copy.file < 0 || out.copy.file === last.file) && last.position === out.size &&
              count <= last.bytes.length && x.same(at, shadow, count)) {
            out.copy.file = last.file;
            addView(out.copy.views, last.bytes.subarray(0, count));
            out.size += count;
            return 1;
          }
          // No longer a copy: the bytes so far are the input's views.
          if (out.copy) {
            if (out.size) out.crc = copyCrc(out.copy, out.size);
            out.pieces = out.copy.views;
            out.copy = null;
          }
          const bytes = memory().subarray(at, at + count);
          if (pack) {
            if (out.staged + count > packAt) flush(out);
            // The buffer grows to packAt as it fills: a small output keeps a small one.
            const need = out.staged + count;
            if (!out.stage || need > out.stage.length) {
              const grown = new Uint8Array(Math.min(packAt, Math.max(need, 2 * (out.stage ? out.stage.length : 32768))));
              if (out.stage) grown.set(out.stage.subarray(0, out.staged));
              out.stage = grown;
            }
            out.stage.set(bytes, out.staged);
            out.staged += count;
          } else {
            out.pieces.push(bytes.slice());
          }
          out.crc = x.crc32(out.crc, at, count) >>> 0;
          out.size += count;
          return 1;
        } catch (e) {
          out.ok = false;
          return 0;
        }
      },
      close(file) {
        const out = outputs[file - files.length];
        out.closed = true;
        return out.ok ? 1 : 0;
      },
      // The run names an output anew as it puts it in place, and gives
      // up one that it cannot make whole.
      rename(file, at, length) {
        outputs[file - files.length].name = decoder.decode(memory().slice(at, at + length));
        return 1;
      },
      remove(file) { outputs[file - files.length].removed = true; },
      length(file) { return outputs[file - files.length].size; },
      console(stream, at, count) {
        report.push({ stream: stream === 0 ? 'out' : 'err', text: decoder.decode(memory().slice(at, at + count)) });
        return 1;
      },
      exit(status) { throw new Exit(status); },
    };
    instance = instantiate(module, { host });
    shadow = (layListing(instance, files.map((f) => f.name)) + 7) & ~7;
    grow(instance.exports.memory, shadow + shadowSize);
    let status = null;
    let crash = null;
    try {
      instance.exports.hiresgen_main();
      crash = 'the program returned without an exit status';
    } catch (e) {
      if (e instanceof Exit) status = e.status;
      else crash = String(e && e.message ? e.message : e);
    }
    for (const out of outputs) {
      if (out.copy) {
        if (out.size) out.crc = copyCrc(out.copy, out.size);
        const shared = packedCopies.get(out.copy.file);
        if (shared && sameViews(shared.views, out.copy.views)) {
          out.pieces = shared.pieces;
        } else {
          out.pieces = pack ? pack(out.copy.views) : out.copy.views;
          if (out.copy.file >= 0) packedCopies.set(out.copy.file, { views: out.copy.views, pieces: out.pieces });
        }
        out.copy = null;
      } else if (pack) {
        flush(out);
      }
      out.stage = null;
      out.whole = out.closed && out.ok && !out.cut && !out.removed;
    }
    return { status, crash, report, outputs };
  }

  // A closed type: a misspelt use of the host is an error of the check.
  /** @type {{run: typeof run, lookup: typeof lookup, crcOf: typeof crcOf}} */
  const api = { run, lookup, crcOf };
  return api;
}
if (typeof module === 'object') Object.assign(module, { exports: hiresgenHost });

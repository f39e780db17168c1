// The module alone under node: each case lays a directory out twice, runs
// the POSIX program in one and the module over the other (through the
// page's own host code), and compares the exit status, the report on each
// stream and every output, byte for byte.
//
//   node module_test.js MODULE HOST_JS POSIX_PROGRAM SAMPLE_DIR
//
// The cases: the sample, no driver, only the .EXE, both, a setup of 40001
// bytes and a driver of 40000, a VGA pattern at the driver's last offset
// (cut there with the POSIX program's help), two spellings with and without
// the exact name, a missing companion, no setup, an empty directory, empty
// inputs, other spellings of the outputs already there, a 3 MB companion,
// each run a second time over its outputs; a companion whose read fails
// midway, whose copy alone is marked short; and what the module tells the
// page: the names the run reads, their limits, the file it opens under each
// and the other spellings, over 5000 names too.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [modulePath, hostPath, programArg, sample] = process.argv.slice(2);
const program = path.resolve(programArg);
const host = require(path.resolve(hostPath))();
const wasm = new WebAssembly.Module(fs.readFileSync(modulePath));
// CRC-32 a bit at a time, as zip files define it: the reference for the
// module's own, which the page gives each output.
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ 0xffffffff) >>> 0;
}
const sampleFile = (name) => fs.readFileSync(path.join(sample, name));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'hiresgen-module-'));

// Files read through a descriptor, a block at a time, as the page reads a
// picked file: nothing of a large companion is held whole.
function directoryFiles(dir) {
  return fs.readdirSync(dir).sort().map((name) => {
    const full = path.join(dir, name);
    return {
      name,
      size: fs.statSync(full).size,
      read(position, count) {
        const fd = fs.openSync(full, 'r');
        try {
          const bytes = Buffer.alloc(count);
          const got = fs.readSync(fd, bytes, 0, count, position);
          return new Uint8Array(bytes.buffer, bytes.byteOffset, got);
        } finally {
          fs.closeSync(fd);
        }
      },
    };
  });
}

function posixRun(dir) {
  const out = childProcess.spawnSync(program, [], { cwd: dir, encoding: 'latin1' });
  // The two streams again, into one pipe, for the order of their lines.
  const both = childProcess.spawnSync('sh', ['-c', '"$0" 2>&1', program], { cwd: dir, encoding: 'latin1' });
  return { status: out.status, stdout: out.stdout, stderr: out.stderr, both: both.stdout };
}

const big = Buffer.alloc(3 << 20);
for (let i = 0; i < big.length; i++) big[i] = (i * 2654435761) >>> 24;
const drv = sampleFile('EGAHIRES.DRV');
const withSample = (more) => Object.assign({
  'EGAHIRES.DRV': drv, 'setup.exe': sampleFile('setup.exe'),
  'egahires.grb': sampleFile('egahires.grb'), 'egahires.lgo': sampleFile('egahires.lgo'),
}, more);
const without = (name, more) => { const files = withSample(more); delete files[name]; return files; };

// The driver cut just past its last VGA pattern, so that the pattern stands
// at the last offset a search can find it: the POSIX program, which
// finds it, tells where the pattern starts and, cut a byte at a time, where
// it ends.
function patternAtTheEnd() {
  const dir = fs.mkdtempSync(path.join(scratch, 'cut-'));
  const patched = (bytes) => {
    fs.writeFileSync(path.join(dir, 'EGAHIRES.DRV'), bytes);
    const out = childProcess.spawnSync(program, [], { cwd: dir, encoding: 'latin1' }).stdout;
    return out.split('Creating VESA800')[0].split('\r\n').filter((l) => l.startsWith('Patching'));
  };
  const lines = patched(drv);
  const last = lines[lines.length - 1];
  const at = parseInt(last.slice(-4), 16);
  for (let end = at + 1; end <= drv.length; end++) {
    const cut = drv.subarray(0, end);
    if (patched(cut).includes(last)) return cut;
  }
  throw new Error(`the sample's ${last} is found in no cut of the driver`);
}

// Each case: the files of its directory; each run twice, so that a run
// whose outputs stand in the directory is compared too.
const cases = {
  'the sample': withSample({}),
  'no driver': without('EGAHIRES.DRV'),
  'only the .EXE': without('EGAHIRES.DRV', { 'egahires.exe': drv }),
  'both the .DRV and the .EXE': withSample({ 'EGAHIRES.EXE': Buffer.from('not read') }),
  'a setup of 40001 bytes': withSample({ 'setup.exe': Buffer.alloc(40001, 0x90) }),
  'a pattern at the last offset of the driver': withSample({ 'EGAHIRES.DRV': patternAtTheEnd() }),
  'a driver of exactly 40000 bytes': withSample({ 'EGAHIRES.DRV': Buffer.concat([drv, Buffer.alloc(40000 - drv.length)]) }),
  'two spellings of an input': withSample({ 'egahires.drv': Buffer.from('the later spelling in byte order') }),
  'two spellings, neither exact': without('EGAHIRES.DRV', { 'EgaHires.Drv': drv, 'egaHIRES.drv': Buffer.from('later') }),
  'a missing companion': without('egahires.lgo'),
  'no setup': without('setup.exe'),
  'an empty directory': {},
  'empty inputs': { 'EGAHIRES.DRV': Buffer.alloc(0), 'SETUP.EXE': Buffer.alloc(0), 'EGAHIRES.GRB': Buffer.alloc(0), 'EGAHIRES.LGO': Buffer.alloc(0) },
  'outputs under other spellings already there': withSample({ 'VGAHIRES.GRB': Buffer.from('old'), 'Vgahires.grb': Buffer.from('older') }),
  'a companion of 3 MB': withSample({ 'egahires.grb': big }),
};

// As the page runs it: each output gathered in a buffer that is folded
// with the pieces before it when full, here at a size that the 3 MB
// companion fills many times over.
const pageOptions = { pack: (pieces) => [Buffer.concat(pieces)], packAt: 100000 };

function runModule(dir) {
  const result = host.run(wasm, directoryFiles(dir), pageOptions);
  assert.strictEqual(result.crash, null, result.crash);
  const text = (stream) => result.report.filter((p) => stream === null || p.stream === stream).map((p) => p.text).join('');
  return { result, stdout: text('out'), stderr: text('err'), both: text(null) };
}

let failures = 0;
let n = 0;
for (const [name, files] of Object.entries(cases)) {
  const posixDir = path.join(scratch, `${n}-posix`);
  const webDir = path.join(scratch, `${n++}-web`);
  for (const dir of [posixDir, webDir]) {
    fs.mkdirSync(dir);
    for (const [file, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, file), bytes);
  }
  try {
    for (const round of ['first run', 'second run over its outputs']) {
      const before = new Set(fs.readdirSync(posixDir));
      const posix = posixRun(posixDir);
      const web = runModule(webDir);
      const what = `${name}, ${round}`;
      assert.strictEqual(web.result.status, posix.status, `${what}: exit status`);
      assert.strictEqual(web.stdout, posix.stdout, `${what}: standard output`);
      assert.strictEqual(web.stderr, posix.stderr, `${what}: standard error`);
      assert.strictEqual(web.both, posix.both, `${what}: the two streams in their order`);
      // The POSIX directory now holds the outputs, in place of whatever
      // spelt their names in any letter case, and the rest as it was.
      const names = web.result.outputs.map((o) => o.name);
      const replaced = (f) => names.some((o) => o.toUpperCase() === f.toUpperCase());
      const left = [...before].filter((f) => !replaced(f));
      assert.deepStrictEqual(fs.readdirSync(posixDir).sort(), [...left, ...names].sort(), `${what}: the outputs made`);
      for (const out of web.result.outputs) {
        const bytes = Buffer.concat(out.pieces);
        const expected = fs.readFileSync(path.join(posixDir, out.name));
        assert.ok(bytes.equals(expected), `${what}: ${out.name} differs from the POSIX program's`);
        assert.strictEqual(out.size, expected.length, `${what}: ${out.name}'s size`);
        assert.strictEqual(out.crc, crc32(expected), `${what}: ${out.name}'s CRC-32`);
        assert.ok(out.closed && out.ok && out.whole, `${what}: ${out.name} closed whole`);
        // The page's directory holds the outputs for the second run, as the disk does.
      }
      for (const f of fs.readdirSync(webDir)) if (replaced(f)) fs.rmSync(path.join(webDir, f));
      for (const out of web.result.outputs) fs.writeFileSync(path.join(webDir, out.name), Buffer.concat(out.pieces));
      // The inputs were only read.
      for (const [file, bytes] of Object.entries(files))
        if (!replaced(file)) assert.ok(fs.readFileSync(path.join(webDir, file)).equals(bytes), `${what}: ${file} changed`);
    }
    console.log(`ok: ${name}`);
  } catch (e) {
    failures++;
    console.log(`FAILED: ${name}: ${e.message}`);
  }
}

// A read error in a companion, midway, is the program's own "Could not
// read", and the copy it was making stays as far as it got; each write
// kept as a piece of its own, as node's callers take them.
{
  const files = directoryFiles(path.join(scratch, '0-posix')).filter((f) => !/^(vga|vesa)/i.test(f.name));
  const grb = files.find((f) => f.name === 'egahires.grb');
  const read = grb.read;
  grb.read = (position, count) => { if (position > 0) throw new Error('gone'); return read(position, Math.min(count, 100)); };
  const result = host.run(wasm, files);
  const err = result.report.filter((p) => p.stream === 'err').map((p) => p.text).join('');
  try {
    assert.strictEqual(result.status, 1);
    assert.strictEqual(err, 'Could not read egahires.grb.\r\n');
    const last = result.outputs[result.outputs.length - 1];
    assert.strictEqual(last.name, 'vgahires.grb');
    assert.strictEqual(last.size, 100);
    assert.deepStrictEqual(result.outputs.map((o) => o.whole), [true, true, true, false], 'only the cut copy is short');
    console.log('ok: a companion that fails to read midway');
  } catch (e) {
    failures++;
    console.log(`FAILED: a companion that fails to read midway: ${e.message}`);
  }
}

// Files held in memory, as the page holds the pieces it read: each
// companion's two copies are found to be its bytes, and share one packed
// set of pieces and the companion's CRC-32.
{
  const files = Object.entries(cases['a companion of 3 MB']).sort(([a], [b]) => (a < b ? -1 : 1)).map(([name, bytes]) => ({
    name, size: bytes.length,
    read: (position, count) => new Uint8Array(bytes.buffer, bytes.byteOffset + Math.min(position, bytes.length),
                                              Math.max(0, Math.min(count, bytes.length - position))),
  }));
  const packed = [];
  const result = host.run(wasm, files, { pack: (pieces) => { packed.push(pieces.length); return [Buffer.concat(pieces)]; } });
  try {
    assert.strictEqual(result.status, 0);
    const out = Object.fromEntries(result.outputs.map((o) => [o.name, o]));
    for (const [source, copies] of [[big, ['vgahires.grb', 'vesa800.grb']], [sampleFile('egahires.lgo'), ['vgahires.lgo', 'vesa800.lgo']]]) {
      const [a, b] = copies.map((c) => out[c]);
      assert.ok(Buffer.concat(a.pieces).equals(source), `${copies[0]} is its companion`);
      assert.strictEqual(a.pieces, b.pieces, `${copies.join(' and ')} share their pieces`);
      assert.deepStrictEqual([a.crc, b.crc, a.size, b.size, a.whole, b.whole], [crc32(source), crc32(source), source.length, source.length, true, true]);
    }
    assert.strictEqual(packed.length, result.outputs.length - 2, 'each companion packed once for its two copies');
    console.log('ok: the copies of a companion held in memory');
  } catch (e) {
    failures++;
    console.log(`FAILED: the copies of a companion held in memory: ${e.message}`);
  }
}

// What the page shows of a selection is the run's own: the names it
// reads, the spelling it opens among several (the exact name, else the
// first in byte order), the others that spell it, and the limits.
{
  const names = ['setup.exe', 'SETUP.EXE', 'egahires.drv', 'EgaHires.Drv', 'EGAHIRES.EXE', 'readme.txt', 'EGAHIRES.GRB'];
  const rows = [
    // name, shown, tried instead of the one before, limit, file, spellings
    ['EGAHIRES.DRV', 'EGAHIRES.DRV', false, 40000, 3, [2, 3]],
    ['EGAHIRES.EXE', 'EGAHIRES.EXE', true, 40000, 4, [4]],
    ['setup.exe', 'SETUP.EXE', false, 40000, 0, [0, 1]],
    ['egahires.grb', 'egahires.grb', false, 0, 6, [6]],
    ['egahires.lgo', 'egahires.lgo', false, 0, -1, []],
  ];
  try {
    const got = host.lookup(wasm, names.map((name) => ({ name })));
    assert.deepStrictEqual(got.map((i) => [i.name, i.shown, i.instead, i.limit, i.file, i.spellings]), rows);
    // The exact name wins over an earlier one in byte order.
    assert.strictEqual(host.lookup(wasm, ['SETUP.EXE', 'setup.exe'].map((name) => ({ name })))[2].file, 1);
    // Many files, whose listing outgrows the module's first memory.
    const many = Array.from({ length: 5000 }, (_, i) => ({ name: `file-${String(i).padStart(5, '0')}-with-a-long-name.txt` }));
    many.push({ name: 'egahires.LGO' });
    assert.strictEqual(host.lookup(wasm, many)[4].file, 5000);
    console.log('ok: the lookup and the names the page shows');
  } catch (e) {
    failures++;
    console.log(`FAILED: the lookup and the names the page shows: ${e.message}`);
  }
}

fs.rmSync(scratch, { recursive: true, force: true });
process.exit(failures === 0 ? 0 : 1);

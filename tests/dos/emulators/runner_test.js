// run.js over a stand-in for the emulators package, whose DOS finishes at
// once with the outcome each attempt is told: the known crashes alone are
// run again, never another crash or a failed run; only a finished attempt
// changes the directory; files read back are cut to their listed size.
//
//   node runner_test.js PATH/TO/run.js
"use strict";

const assert = require("assert");
const childProcess = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const runner = path.resolve(process.argv[2]);

// The stand-in: each call of dosboxXNode or dosboxNode takes the next word
// of FAKE_PLAN (counted in FAKE_COUNTER): "known", "trap" and "other" crash
// the process as a module's crash does, "exit0" and "exit1" finish the run with
// that ERRORLEVEL, having made MADE.TXT and deleted GONE.TXT on C:.
const fake = `"use strict";
const fs = require("fs");
function start(init) {
  const n = Number(fs.existsSync(process.env.FAKE_COUNTER) ? fs.readFileSync(process.env.FAKE_COUNTER, "utf8") : 0) + 1;
  fs.writeFileSync(process.env.FAKE_COUNTER, String(n));
  const plan = process.env.FAKE_PLAN.split(",")[n - 1];
  const crash = { known: "null function or function signature mismatch", trap: "unreachable",
                  other: "memory access out of bounds" }[plan];
  if (crash) setTimeout(() => { throw new Error("RuntimeError: " + crash); }, 10);
  const files = new Map();
  for (const e of init) if (e.path) files.set(e.path, Buffer.from(e.contents));
  if (!crash) {
    files.set("c/MADE.TXT", Buffer.from("made"));
    files.delete("c/GONE.TXT");
    files.set("d/OUT.TXT", Buffer.from("out\\r\\n"));
    files.set("d/RC.TXT", Buffer.from(plan.slice(4) + "\\r\\n"));
    const screen = Buffer.alloc(4000, 0);
    Buffer.from("e r r ", "latin1").copy(screen);
    files.set("d/SCREEN.TXT", screen);
    files.set("d/DONE.TXT", Buffer.from("done\\r\\n"));
  }
  const folder = (name) => ({ name, size: null, nodes: [...files].filter(([p]) => p.startsWith(name + "/"))
    .map(([p, b]) => ({ name: p.slice(name.length + 1), size: b.length, nodes: null })) });
  return {
    events: () => ({ onMessage: () => {}, onStdout: () => {} }),
    fsTree: async () => (crash ? { name: ".", size: null, nodes: [] } : { name: ".", size: null, nodes: [folder("c"), folder("d")] }),
    // As the package does, more bytes than the file holds.
    fsReadFile: async (p) => new Uint8Array(Buffer.concat([files.get(p), Buffer.from("PADDING")])),
  };
}
global.emulators = { dosboxXNode: async (init) => start(init), dosboxNode: async (init) => start(init) };
`;

const work = fs.mkdtempSync(path.join(os.tmpdir(), "hiresgen-runner-test-"));
const dist = path.join(work, "package", "dist");
fs.mkdirSync(dist, { recursive: true });
fs.writeFileSync(path.join(dist, "emulators.js"), fake);
fs.writeFileSync(path.join(work, "PROGRAM.COM"), Buffer.from([0xc3]));

// Runs run.js on a directory that holds KEEP.TXT and GONE.TXT, with plan.
function run(plan) {
  const dir = fs.mkdtempSync(path.join(work, "dir-"));
  fs.writeFileSync(path.join(dir, "KEEP.TXT"), "keep");
  fs.writeFileSync(path.join(dir, "GONE.TXT"), "gone");
  const counter = path.join(dir + ".count");
  const log = path.join(dir + ".log");
  const r = childProcess.spawnSync(process.execPath, [runner, path.join(work, "package"), path.join(work, "PROGRAM.COM")], {
    cwd: dir,
    env: { ...process.env, FAKE_PLAN: plan, FAKE_COUNTER: counter, HIRESGEN_EMULATOR_LOG: log },
    encoding: "latin1",
  });
  return {
    status: r.status,
    out: r.stdout,
    err: r.stderr,
    attempts: Number(fs.readFileSync(counter, "utf8")),
    retries: fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").filter((l) => l !== "").length : 0,
    files: fs.readdirSync(dir).sort(),
    made: fs.existsSync(path.join(dir, "MADE.TXT")) ? fs.readFileSync(path.join(dir, "MADE.TXT"), "latin1") : null,
  };
}

const untouched = ["GONE.TXT", "KEEP.TXT"];
const finished = ["KEEP.TXT", "MADE.TXT"];
const cases = [
  // plan, status, attempts, retries noted, files afterwards
  ["exit0", 0, 1, 0, finished],
  ["known,exit0", 0, 2, 1, finished],
  ["known,known,exit1", 1, 3, 2, finished],
  ["known,known,known,exit0", 0, 4, 3, finished],
  ["known,known,known,known,known,exit0", 99, 5, 4, untouched],
  ["trap,exit1", 1, 2, 1, finished],
  ["trap,known,trap,known,trap,exit0", 99, 5, 4, untouched],
  ["other,exit0", 99, 1, 0, untouched],
  ["exit1,exit0", 1, 1, 0, finished],
];
try {
  for (const [plan, status, attempts, retries, files] of cases) {
    const got = run(plan);
    const about = `plan ${plan}: ${got.err}`;
    assert.strictEqual(got.status, status, about);
    assert.strictEqual(got.attempts, attempts, about);
    assert.strictEqual(got.retries, retries, about);
    assert.deepStrictEqual(got.files, files, about);
    if (status === 99) {
      assert.match(got.err, /run\.js: the emulator stopped before the run was done/, about);
    } else {
      assert.strictEqual(got.out, "out\r\n", about);
      assert.strictEqual(got.err, "err\r\n", about);
    }
    assert.strictEqual(got.made, files.includes("MADE.TXT") ? "made" : null, about);
  }
  console.log(`runner_test: all ${cases.length} cases as expected`);
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}

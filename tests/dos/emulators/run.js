// Runs a DOS .COM program under the emulators package's DOSBox or DOSBox-X,
// in the current directory, as a program of this machine would run there:
// the directory's files are drive C:, the program's standard output comes
// out on standard output, what it showed on the screen (its standard error,
// which COMMAND.COM cannot redirect) on standard error, and its ERRORLEVEL
// is the exit status. Files the run made, changed or deleted on C: are made,
// changed or deleted in the directory; nothing else is touched.
//
//   node run.js PACKAGE_DIR PROGRAM.COM [ARGUMENTS...]
//
// PACKAGE_DIR is the unpacked package (the folder that holds dist/). The
// environment chooses the rest:
//   HIRESGEN_EMULATOR       dosbox-x (the default) or dosbox
//   HIRESGEN_EMULATOR_CONF  settings over the configuration below, one a
//                           line, as section.key=value (cpu.cputype=286)
//   HIRESGEN_EMULATOR_IMAGE a FAT floppy image in the directory, run on as
//                           drive A: in place of C:
//   HIRESGEN_EMULATOR_REPORT a DOS name that the program's standard output
//                           is redirected into, on the drive it runs on, in
//                           place of the runner's standard output, which
//                           then gets nothing; after a ">" (">NAME"), it is
//                           appended to (>> NAME)
//   HIRESGEN_EMULATOR_BEFORE, _AFTER  DOS commands, one a line, run before
//                           and after the program (after its screen is read)
//   HIRESGEN_EMULATOR_TRACE when set, what DOS shows comes first on standard
//                           error, as the emulator tells it, for each attempt
//   HIRESGEN_EMULATOR_LOG   a file that each run started again is noted in
//   HIRESGEN_EMULATOR_SECONDS  how long an attempt may take (60 by default)
//
// A run whose module dies with one of the known crashes of DOSBox-X's module
// (a "null function or function signature mismatch" as a program exits, or
// an "unreachable" trap after a floppy image is unmounted, both more often
// on a loaded machine) is run again, four times at most, from the directory as
// it was: each attempt runs in
// a child process that changes nothing, and only a finished attempt's files
// are laid into the directory. Any other failure of the emulator is
// reported with exit status 99 and changes nothing.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const childProcess = require("child_process");

const failureStatus = 99;
const knownCrash = "null function or function signature mismatch";
// WebAssembly's trap, as the module's uncaught error says it.
const knownTrap = /the emulator failed: (RuntimeError: )?unreachable$/m;
const crashed = (said) => said.includes(knownCrash) || knownTrap.test(said);
const attempts = 5;
const secondsPerAttempt = Number(process.env.HIRESGEN_EMULATOR_SECONDS || 60);

function fail(message) {
  process.stderr.write(`run.js: ${message}\n`);
  process.exit(failureStatus);
}

// Two tiny DOS programs of 8086 code. CLEAR.COM sets text mode 3 through
// the BIOS, which clears the screen (the shell's CLS can crash DOSBox-X's
// module):  mov ax,3 / int 10h / ret
const clearCom = [0xb8, 0x03, 0x00, 0xcd, 0x10, 0xc3];
// SCREEN.COM saves the 80x25 text screen, characters and attributes, to
// D:\SCREEN.TXT:  mov ah,3Ch / xor cx,cx / mov dx,name / int 21h / jc fail /
// mov bx,ax / push ds / mov ax,0B800h / mov ds,ax / mov ah,40h /
// mov cx,4000 / xor dx,dx / int 21h / pop ds / mov ah,3Eh / int 21h /
// mov ax,4C00h / int 21h / fail: mov ax,4C01h / int 21h / name db "D:\SCREEN.TXT",0
const screenCom = [
  0xb4, 0x3c, 0x31, 0xc9, 0xba, 0x2b, 0x01, 0xcd, 0x21, 0x72, 0x1b, 0x89, 0xc3, 0x1e, 0xb8, 0x00,
  0xb8, 0x8e, 0xd8, 0xb4, 0x40, 0xb9, 0xa0, 0x0f, 0x31, 0xd2, 0xcd, 0x21, 0x1f, 0xb4, 0x3e, 0xcd,
  0x21, 0xb8, 0x00, 0x4c, 0xcd, 0x21, 0xb8, 0x01, 0x4c, 0xcd, 0x21, ...Buffer.from("D:\\SCREEN.TXT\0", "latin1"),
];

// A quiet, headless machine of the kind the DOSBox 0.74 tests use.
const baseConfig = {
  dosbox: { machine: "svga_s3", memsize: "4" },
  cpu: { core: "normal", cputype: "auto", cycles: "max" },
  mixer: { nosound: "true" },
  midi: { mpu401: "none", mididevice: "none" },
  sblaster: { sbtype: "none", oplmode: "none" },
  gus: { gus: "false" },
  speaker: { pcspeaker: "false", tandy: "off", disney: "false" },
  joystick: { joysticktype: "none" },
  serial: { serial1: "disabled", serial2: "disabled", serial3: "disabled", serial4: "disabled" },
  dos: { xms: "false", ems: "false", umb: "false" },
  ipx: { ipx: "false" },
};

function lines(name) {
  return (process.env[name] || "").split("\n").map((l) => l.trim()).filter((l) => l !== "");
}

function config(autoexec) {
  const sections = JSON.parse(JSON.stringify(baseConfig));
  for (const line of lines("HIRESGEN_EMULATOR_CONF")) {
    const dot = line.indexOf(".");
    const eq = line.indexOf("=");
    if (dot < 1 || eq < dot + 2) fail(`not section.key=value in HIRESGEN_EMULATOR_CONF: ${line}`);
    const section = line.slice(0, dot);
    sections[section] = sections[section] || {};
    sections[section][line.slice(dot + 1, eq)] = line.slice(eq + 1);
  }
  let text = "";
  for (const [section, keys] of Object.entries(sections)) {
    text += `[${section}]\n`;
    for (const [key, value] of Object.entries(keys)) text += `${key}=${value}\n`;
  }
  return text + "[autoexec]\n" + autoexec.join("\n") + "\n";
}

// The batch file that runs the program: its ERRORLEVEL is written by a GOTO
// ladder, since in these shells IF ERRORLEVEL n ECHO n > F makes F even
// when the condition is false.
function batch(drive, program, args) {
  const out = ["@ECHO OFF", ...lines("HIRESGEN_EMULATOR_BEFORE"), "D:\\CLEAR.COM", `${drive}:`];
  const report = process.env.HIRESGEN_EMULATOR_REPORT || "D:\\OUT.TXT";
  const redirect = report.startsWith(">") ? `>> ${report.slice(1)}` : `> ${report}`;
  out.push(`D:\\${program}${args.map((a) => " " + a).join("")} ${redirect}`);
  for (let n = 255; n >= 1; --n) out.push(`IF ERRORLEVEL ${n} GOTO E${n}`);
  out.push("ECHO 0 > D:\\RC.TXT", "GOTO SCREEN");
  for (let n = 1; n <= 255; ++n) out.push(`:E${n}`, `ECHO ${n} > D:\\RC.TXT`, "GOTO SCREEN");
  out.push(":SCREEN", "D:\\SCREEN.COM", ...lines("HIRESGEN_EMULATOR_AFTER"), "D:");
  // The image is written back to its file, all of it, only as it is unmounted.
  if (drive === "A") out.push("IMGMOUNT -U A");
  out.push("ECHO done > D:\\DONE.TXT");
  return out.join("\r\n") + "\r\n";
}

// The regular files of the current directory, by name.
function directoryFiles() {
  const files = new Map();
  for (const entry of fs.readdirSync(".", { withFileTypes: true })) {
    if (!entry.isFile()) fail(`only regular files can be taken into DOS, and ${entry.name} is not one`);
    files.set(entry.name, fs.readFileSync(entry.name));
  }
  return files;
}

// What the text screen shows, each row without its trailing blanks, the
// blank rows at the bottom left out, each row ended as DOS ends a line.
function screenText(bytes) {
  const rows = [];
  for (let row = 0; row < 25; ++row) {
    let text = "";
    for (let col = 0; col < 80; ++col) text += String.fromCharCode(bytes[(row * 80 + col) * 2] || 0x20);
    rows.push(text.replace(/[ \0]+$/, ""));
  }
  while (rows.length > 0 && rows[rows.length - 1] === "") rows.pop();
  return rows.map((r) => r + "\r\n").join("");
}

// One attempt, in a child process: runs the program and writes what it
// found, as JSON, to the file the parent names. It changes no file of the
// directory.
async function attempt(packageDir, programPath, args, resultFile) {
  const backend = process.env.HIRESGEN_EMULATOR || "dosbox-x";
  if (backend !== "dosbox-x" && backend !== "dosbox") fail(`HIRESGEN_EMULATOR is ${backend}, not dosbox-x or dosbox`);
  const image = process.env.HIRESGEN_EMULATOR_IMAGE || "";
  const program = path.basename(programPath).toUpperCase();
  const exported = require(path.join(packageDir, "dist", "emulators.js"));
  const emulators = global.emulators || exported.emulators;
  emulators.pathPrefix = path.join(packageDir, "dist") + path.sep;

  const autoexec = ["@ECHO OFF", "MOUNT C c", "MOUNT D d"];
  if (image !== "") autoexec.push(`IMGMOUNT A c/${image} -t floppy`);
  autoexec.push("D:\\RUN.BAT");
  // Each file is a fresh array: a small Buffer is a view into a shared
  // pool, and the whole pool would be taken for the file.
  const init = [{ dosboxConf: config(autoexec), jsdosConf: { version: "8" } }];
  for (const [name, bytes] of directoryFiles()) init.push({ path: `c/${name}`, contents: new Uint8Array(bytes) });
  init.push({ path: `d/${program}`, contents: new Uint8Array(fs.readFileSync(programPath)) });
  init.push({ path: "d/CLEAR.COM", contents: new Uint8Array(clearCom) });
  init.push({ path: "d/SCREEN.COM", contents: new Uint8Array(screenCom) });
  init.push({ path: "d/RUN.BAT", contents: new Uint8Array(Buffer.from(batch(image === "" ? "C" : "A", program, args))) });
  // C: must exist even when the directory is empty.
  init.push({ path: "c/.keep", contents: new Uint8Array(0) });

  const ci = await (backend === "dosbox-x" ? emulators.dosboxXNode(init) : emulators.dosboxNode(init));
  ci.events().onMessage((type, ...words) => {
    if (type !== "error") return;
    const text = words.join(" ");
    process.stderr.write(`${backend}: ${text}\n`);
    // The module does not recover from its known crash: the attempt is over.
    if (text.includes(knownCrash)) process.exit(failureStatus);
  });
  if (process.env.HIRESGEN_EMULATOR_TRACE) ci.events().onStdout((text) => process.stderr.write(text.endsWith("\n") ? text : `${text}\n`));
  const deadline = Date.now() + secondsPerAttempt * 1000;
  let tree;
  const folder = (name) => (tree.nodes || []).find((n) => n.name === name && n.nodes !== null);
  for (;;) {
    tree = await ci.fsTree();
    const d = folder("d");
    if (d && d.nodes.some((n) => n.name === "DONE.TXT")) break;
    if (Date.now() > deadline) fail(`${backend} did not finish the run within ${secondsPerAttempt} seconds`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  // fsReadFile gives more bytes than a file holds: the tree's size is right.
  const read = async (dir, node) => Buffer.from((await ci.fsReadFile(`${dir}/${node.name}`)).slice(0, node.size));
  const named = (dir, name) => folder(dir).nodes.find((n) => n.name === name);
  const result = { files: {} };
  for (const node of folder("c").nodes) {
    if (node.name === ".keep") continue;
    if (node.nodes !== null) fail(`the run made a directory, ${node.name}, which is not taken back`);
    result.files[node.name] = (await read("c", node)).toString("base64");
  }
  result.status = Number((await read("d", named("d", "RC.TXT"))).toString("latin1").trim());
  const out = named("d", "OUT.TXT");
  result.out = out ? (await read("d", out)).toString("base64") : "";
  result.err = Buffer.from(screenText(await read("d", named("d", "SCREEN.TXT"))), "latin1").toString("base64");
  fs.writeFileSync(resultFile, JSON.stringify(result));
  process.exit(0);
}

// Lays a finished attempt's drive C: into the directory: new and changed
// files are written, files it no longer holds are deleted.
function layInto(files) {
  const before = directoryFiles();
  for (const [name, base64] of Object.entries(files)) {
    const bytes = Buffer.from(base64, "base64");
    if (!before.has(name) || !before.get(name).equals(bytes)) fs.writeFileSync(name, bytes);
  }
  for (const name of before.keys()) if (!(name in files)) fs.unlinkSync(name);
}

function main() {
  const [packageDir, programPath, ...args] = process.argv.slice(2);
  if (!programPath) fail("usage: node run.js PACKAGE_DIR PROGRAM.COM [ARGUMENTS...]");
  if (process.env.HIRESGEN_EMULATOR_RESULT) {
    // Said in one line: node would show the module's minified source with it.
    for (const event of ["uncaughtException", "unhandledRejection"])
      process.on(event, (e) => fail(`the emulator failed: ${(e && e.message) || e}`));
    attempt(path.resolve(packageDir), path.resolve(programPath), args, process.env.HIRESGEN_EMULATOR_RESULT).catch(
      (e) => fail(String((e && e.stack) || e)),
    );
    return;
  }
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "hiresgen-emulator-"));
  try {
    for (let n = 1; n <= attempts; ++n) {
      const resultFile = path.join(scratch, `result-${n}.json`);
      const child = childProcess.spawnSync(process.execPath, process.argv.slice(1), {
        env: { ...process.env, HIRESGEN_EMULATOR_RESULT: resultFile },
        stdio: ["ignore", "pipe", "pipe"],
        maxBuffer: 64 << 20,
      });
      const said = `${child.stdout}${child.stderr}`;
      if (process.env.HIRESGEN_EMULATOR_TRACE) process.stderr.write(child.stderr);
      if (child.status === 0 && fs.existsSync(resultFile)) {
        const result = JSON.parse(fs.readFileSync(resultFile, "latin1"));
        layInto(result.files);
        process.stdout.write(Buffer.from(result.out, "base64"));
        process.stderr.write(Buffer.from(result.err, "base64"));
        process.exitCode = result.status;
        return;
      }
      if (!crashed(said) || n === attempts) {
        process.stderr.write(`${said}run.js: the emulator stopped before the run was done (attempt ${n} of ${attempts})\n`);
        process.exitCode = failureStatus;
        return;
      }
      // Only the known crash is run again, and it is said in the log of
      // whoever runs the tests, never on the program's standard error.
      if (process.env.HIRESGEN_EMULATOR_LOG)
        fs.appendFileSync(process.env.HIRESGEN_EMULATOR_LOG, `attempt ${n} crashed (${said.includes(knownCrash) ? knownCrash : "unreachable"}); run again\n`);
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

main();

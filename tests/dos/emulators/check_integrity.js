// Checks that a package's tarball is the one the lockfile pins: its name
// carries the pinned version and its SHA-512 is the pinned integrity.
//
//   node check_integrity.js package-lock.json cache/NAME-VERSION.tgz
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const path = require("path");

const [lockfile, tarball] = process.argv.slice(2);
const name = path.basename(tarball).replace(/-[^-]*\.tgz$/, "");
const pinned = JSON.parse(fs.readFileSync(lockfile, "utf8")).packages[`node_modules/${name}`];
if (!pinned || path.basename(tarball) !== `${name}-${pinned.version}.tgz`) {
  process.stderr.write(`${tarball} is not the version of ${name} that ${lockfile} pins\n`);
  process.exit(1);
}
const integrity = "sha512-" + crypto.createHash("sha512").update(fs.readFileSync(tarball)).digest("base64");
if (integrity !== pinned.integrity) {
  process.stderr.write(`${tarball} is not the tarball ${lockfile} pins: its integrity is ${integrity}\n`);
  process.exit(1);
}

// @ts-check
// A zip of stored entries, written here rather than taken from a library:
// the outputs are drivers of 40000 bytes and copies that deflate would
// barely shrink, and stored entries need only their CRC-32, which the run
// keeps as it writes. Each entry's blob() gives its bytes as a Blob, asked
// for only when the zip is: what makeZip gives is a function that makes
// the zip's Blob, or null when the entries do not fit a zip without its
// 64-bit extensions.
function makeZip(entries, when) {
  'use strict';
  // A zip's clock starts in 1980 and counts two seconds a step: an earlier
  // clock's time is the first it can say.
  const early = when.getFullYear() < 1980;
  const time = early ? 0 : (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
  const date = early ? (1 << 5) | 1 : ((when.getFullYear() - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
  const parts = [];
  const central = [];
  let offset = 0;
  let centralSize = 0;
  for (const e of entries) {
    const name = new TextEncoder().encode(e.name);
    // The fields shared by the local and the central header, from "version needed".
    const common = (view, at) => {
      view.setUint16(at, 10, true);  // version 1.0 reads stored entries
      view.setUint16(at + 2, /[^\x20-\x7e]/.test(e.name) ? 0x800 : 0, true);  // UTF-8 names
      view.setUint16(at + 4, 0, true);  // stored
      view.setUint16(at + 6, time, true);
      view.setUint16(at + 8, date, true);
      view.setUint32(at + 10, e.crc, true);
      view.setUint32(at + 14, e.size, true);
      view.setUint32(at + 18, e.size, true);
      view.setUint16(at + 22, name.length, true);
    };
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    common(local, 4);
    const head = new DataView(new ArrayBuffer(46));
    head.setUint32(0, 0x02014b50, true);
    head.setUint16(4, 10, true);  // made by: FAT file system (0), version 1.0
    common(head, 6);
    head.setUint32(42, offset, true);
    parts.push(local, name, e);
    central.push(head, name);
    offset += 30 + name.length + e.size;
    centralSize += 46 + name.length;
    if (offset >= 0xffffffff || e.size >= 0xffffffff) return null;
  }
  if (offset + centralSize >= 0xffffffff || entries.length >= 0xffff) return null;
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  return () => new Blob([...parts.map((p) => (entries.includes(p) ? p.blob() : p)), ...central, end], { type: 'application/zip' });
}

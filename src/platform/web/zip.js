"use strict";
// A zip of a few files, written by the page itself: stored (no compression),
// each with its CRC-32, as every unzip reads.

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

// The CRC-32 of `bytes` (that of zip, gzip and PNG).
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) crc = CRC_TABLE[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// The time `when` as MS-DOS keeps it in a zip: [time, date], local time.
function dosTime(when) {
  const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
  const date = ((Math.max(when.getFullYear(), 1980) - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
  return [time, date];
}

// A record of `size` bytes holding `fields` ([offset, value, width in bytes]), little-endian.
function record(size, fields) {
  const view = new DataView(new ArrayBuffer(size));
  for (const [at, value, width] of fields) {
    if (width === 4) view.setUint32(at, value, true);
    else view.setUint16(at, value, true);
  }
  return new Uint8Array(view.buffer);
}

// A Blob of a zip holding `files` ({name, bytes}; names with "/" between
// folders, in ASCII), each stored as it is, dated `when`.
function zipFiles(files, when = new Date()) {
  const [time, date] = dosTime(when);
  const encoder = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  for (const file of files) {
    const name = encoder.encode(file.name);
    const crc = crc32(file.bytes);
    const size = file.bytes.length;
    // The local header: version 1.0, no flags, stored.
    parts.push(record(30, [[0, 0x04034b50, 4], [4, 10, 2], [6, 0, 2], [8, 0, 2], [10, time, 2], [12, date, 2],
      [14, crc, 4], [18, size, 4], [22, size, 4], [26, name.length, 2], [28, 0, 2]]), name, file.bytes);
    // Its entry in the central directory: made by MS-DOS, the same fields, and where the header is.
    central.push(record(46, [[0, 0x02014b50, 4], [4, 10, 2], [6, 10, 2], [8, 0, 2], [10, 0, 2], [12, time, 2],
      [14, date, 2], [16, crc, 4], [20, size, 4], [24, size, 4], [28, name.length, 2], [30, 0, 2], [32, 0, 2],
      [34, 0, 2], [36, 0, 2], [38, 0, 4], [42, offset, 4]]), name);
    offset += 30 + name.length + size;
  }
  const centralSize = central.reduce((sum, part) => sum + part.length, 0);
  const end = record(22, [[0, 0x06054b50, 4], [4, 0, 2], [6, 0, 2], [8, files.length, 2], [10, files.length, 2],
    [12, centralSize, 4], [16, offset, 4], [20, 0, 2]]);
  return new Blob([...parts, ...central, end], { type: "application/zip" });
}

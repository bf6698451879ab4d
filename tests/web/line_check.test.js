// The page's core in Node.js: the line decrypt checks its lines many at a time, so a
// fault in any of them, early or late in a long text, is named at its own line and
// weighed against the text before it as line by line.
// Run: node --test tests/web/line_check.test.js (after scripts/web.sh)
"use strict";

const assert = require("node:assert");
const path = require("node:path");
const test = require("node:test");

const MemocryptCore = require(path.join(__dirname, "..", "..", "build", "web", "core", "memocrypt_core_node.js"));

test("a fault in a long line decrypt is named at its line", async () => {
  const core = await MemocryptCore();
  const run = (bytes, command) => {
    const heap = new core.HeapBytes(bytes.length);
    heap.view().set(bytes);
    const secret = new core.SecretBytes(Buffer.from("pp"));
    const other = new core.SecretBytes(Buffer.from("pp"));
    try {
      return command(heap, secret, other);
    } finally {
      secret.delete();
      other.delete();
      heap.delete();
    }
  };
  // 8,000 lines of ASCII, about 200 KB: the lines far past the first are checked in
  // later batches than the first ones.
  const count = 8000;
  const lines = Array.from({ length: count }, (_, i) => Buffer.from(`${String(i + 1).padStart(6, "0")} a line of the memo`));
  const text = (bad, at) => Buffer.concat(lines.flatMap((line, i) =>
    [i + 1 === at ? Buffer.concat([line.subarray(0, 7), bad, line.subarray(7)]) : line, Buffer.from("\n")]));
  const faults = [
    [Buffer.from([0xff]), () => "a byte 0xFF that is not UTF-8; the text before it is UTF-8 text, so the password is right: the text is damaged there"],
    [Buffer.from([0x01]), () => "a start of heading (U+0001); the text before it is UTF-8 text, so the password is right: the text holds that character"],
    [Buffer.from([0xc7, 0xd1, 0xb1, 0xb9]), (line) => "a byte 0xC7 that is not UTF-8; the text before it is UTF-8 text, so the password is right, " +
      `and from line ${line} on it reads as CP949: the text joins two code pages`],
  ];
  for (const [bad, finding] of faults) {
    for (const at of [5, 4000, count]) {
      const plain = text(bad, at);
      const cipher = run(plain, (heap, secret) => core.encryptLines(heap, secret, "en", {})).bytes;
      // Appended after two lines of the box: the warning numbers the lines as it shows them.
      // No other reading is made (the password is not held in CP949), so what the
      // warning says of the fault rests on where in the text the check found it.
      const target = { target: { lastEmpty: false, breaks: 1 } };
      const result = run(cipher, (heap, secret, other) => core.decryptLines(heap, secret, other, false, "UTF-8", "en", target));
      assert.deepStrictEqual(result.warnings, [`The decrypted text is not UTF-8 text: line ${at + 2} holds ${finding(at + 2)}`], `at line ${at}`);
      assert.ok(Buffer.from(result.bytes).equals(Buffer.concat([Buffer.from("\n"), plain.subarray(0, -1)])), `at line ${at}`);
    }
  }
});

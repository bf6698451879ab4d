// The core's new box texts, decoded once as the page decodes them, against the rule the
// page followed before it had them: each line decoded on its own by the browser's
// decoder (a byte-order mark at its start left out), then CR LF and a lone CR made LF; a
// whole text shown up to a NUL; the box's note counting code points.
// Run: node --test tests/web/box_text.test.js (after scripts/web.sh)
"use strict";

const assert = require("node:assert");
const path = require("node:path");
const test = require("node:test");

const MemocryptCore = require(path.join(__dirname, "..", "..", "build", "web", "core", "memocrypt_core_node.js"));

const kLabels = { "UTF-8": "utf-8", CP949: "euc-kr" };
const utf8 = (text) => Array.from(new TextEncoder().encode(text));

// Texts that a decoder cut per line, a CR rule or a byte-order mark rule would show
// apart: marks at the start and inside, CR LF, lone CRs and one at the end, sequences
// cut by a CR or by the end, stray and invalid bytes, a character past U+FFFF, an
// encoded surrogate, a NUL, and CP949 lead bytes without their trail.
const kTexts = [
  utf8("\ufeffabc"),
  utf8("x\ufeffy\ufeff"),
  utf8("a\rb\r\nc\r"),
  [0xe3, 0x81],
  [0xe3, 0x0d, 0x41, 0xe3, 0x81, 0x0d],
  [0x80, 0xbf, 0xff, 0xc0, 0xaf],
  utf8("😀 and 😀\r"),
  [0xf0, 0x9f, 0x98, 0x0d, 0xf0, 0x9f, 0x98, 0x80],
  [0xed, 0xa0, 0x80, 0x41],
  [0xef, 0xbb],
  [0xb0, 0xa1, 0xb0, 0x0d, 0xb0],
  [0x81, 0x41, 0xc9, 0x41, 0xfe, 0xfe],
];

function shownBefore(bytes, codePage) {
  return new TextDecoder(kLabels[codePage]).decode(Uint8Array.from(bytes)).replace(/\r\n?/g, "\n");
}

// Code points, as the box's note counts them.
const characters = (text) => Array.from(text).length;

function withCore(core, bytes, password, command) {
  const heap = new core.HeapBytes(bytes.length);
  heap.view().set(bytes);
  const secret = new core.SecretBytes(password.slice());
  try {
    return command(heap, secret);
  } finally {
    heap.delete();
    secret.delete();
  }
}

function decoded({ bytes, nul, pairs }, codePage) {
  const decoder = new TextDecoder(kLabels[codePage], { ignoreBOM: true });
  const shown = decoder.decode(nul >= 0 ? bytes.subarray(0, nul) : bytes);
  return { shown, full: nul >= 0 ? decoder.decode(bytes) : undefined, characters: shown.length - pairs };
}

test("a whole text shows as it did, up to a NUL, and counts as it did", async () => {
  const core = await MemocryptCore();
  const password = new TextEncoder().encode("pw");
  for (const codePage of ["UTF-8", "CP949"]) {
    // Each text alone, and all of them with NULs between (the box shows the first).
    for (const text of [...kTexts, [].concat(...kTexts.map((bytes) => [...bytes, 0]))]) {
      const name = `${codePage} ${text.slice(0, 8)}`;
      const cipher = withCore(core, text, password, (heap, secret) =>
        core.encryptWholeText(heap, secret, codePage, "en")).bytes;
      const result = withCore(core, cipher, password, (heap, secret) =>
        core.decryptWholeText(heap, secret, secret, false, codePage, "en", { characters: () => 0 }));
      assert.strictEqual(result.error, undefined, name);
      // The window's text, as encrypted: the box's LF as CR LF.
      const plain = [].concat(...text.map((byte) => (byte === 0x0a ? [0x0d, 0x0a] : [byte])));
      const nul = plain.indexOf(0);
      const shown = shownBefore(nul < 0 ? plain : plain.slice(0, nul), codePage);
      const got = decoded(result, codePage);
      assert.strictEqual(got.shown, shown, name);
      assert.strictEqual(got.full, nul < 0 ? undefined : shownBefore(plain, codePage), name);
      assert.strictEqual(got.characters, characters(shown), name);
    }
  }
});

test("lines show as each line on its own did, and count as they did", async () => {
  const core = await MemocryptCore();
  const password = new TextEncoder().encode("pp");
  for (const codePage of ["UTF-8", "CP949"]) {
    const text = [].concat(...kTexts.map((bytes) => [...bytes, 0x0a]));
    const cipher = withCore(core, text, password, (heap, secret) => core.encryptLines(heap, secret, "en", {})).bytes;
    const result = withCore(core, cipher, password, (heap, secret) =>
      core.decryptLines(heap, secret, secret, false, codePage, "en", {}));
    assert.strictEqual(result.error, undefined, codePage);
    // The lines of the text, split at LF; an empty one leaves no cipher line.
    const lines = [[]];
    for (const byte of text) byte === 0x0a ? lines.push([]) : lines[lines.length - 1].push(byte);
    const shown = lines.filter((line) => line.length > 0).map((line) => shownBefore(line, codePage) + "\n").join("");
    const got = decoded({ ...result, nul: -1 }, codePage);
    assert.strictEqual(got.shown, shown, codePage);
    assert.strictEqual(got.characters, characters(shown), codePage);
  }
});

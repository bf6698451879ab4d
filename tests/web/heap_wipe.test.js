// The page's core in Node.js: after each command, nothing of the password or of the
// keys made from it is left anywhere in the wasm heap.
// Run: node --test tests/web/heap_wipe.test.js (after scripts/web.sh)
"use strict";

const assert = require("node:assert");
const crypto = require("node:crypto");
const path = require("node:path");
const test = require("node:test");

const MemocryptCore = require(path.join(__dirname, "..", "..", "build", "web", "core", "memocrypt_core_node.js"));

function inHeap(core, bytes) {
  return Buffer.from(core.HEAPU8.buffer).indexOf(Buffer.from(bytes)) >= 0;
}

// A box's text in the heap, as the page writes it there; deleted (and so wiped) by the caller.
function heapText(core, bytes) {
  const heap = new core.HeapBytes(bytes.length);
  heap.view().set(bytes);
  return heap;
}

test("no password, passphrase, digest, key or plain text is left in the heap after a command", async () => {
  const core = await MemocryptCore();
  const password = new TextEncoder().encode("wipe me after use: 비밀번호 7f3a9c");
  const text = new TextEncoder().encode("a text of two lines\nthe second one, 둘째 줄\n");
  // Cipher texts to decrypt, made first.
  const once = (bytes, command) => {
    const secret = new core.SecretBytes(password.slice());
    const heap = heapText(core, bytes);
    try {
      return command(heap, secret);
    } finally {
      secret.delete();
      heap.delete();
    }
  };
  const cipher = once(text, (heap, secret) => core.encryptWholeText(heap, secret, "UTF-8", "en")).bytes;
  const cipherLines = once(text, (heap, secret) => core.encryptLines(heap, secret, "en", {})).bytes;

  // What must not stay: the password, its digests (the keys), and the first words of
  // each digest in either byte order (how a key schedule or hash state may hold them).
  const sha256 = crypto.createHash("sha256").update(password).digest();
  const sha1 = crypto.createHash("sha1").update(password).digest();
  // The plain text's lines, in the box's LF form and the window's CR LF form.
  const secrets = { password, sha256, sha1, "plain line": text.subarray(0, 19), "plain line, Korean": text.subarray(20) };
  for (const [name, digest] of [["sha256", sha256], ["sha1", sha1]]) {
    secrets[`${name} words`] = digest.subarray(0, 8);
    secrets[`${name} words swapped`] = Buffer.from(digest.subarray(0, 8)).swap32();
  }

  // The decrypts also get the password as the other code page has it; read as CP949
  // with other bytes, they fail and the password in UTF-8 reads them the other way.
  const otherBytes = new TextEncoder().encode("the password as CP949 holds it");
  const commands = {
    encryptWholeText: [text, (heap, secret) => core.encryptWholeText(heap, secret, "UTF-8", "en")],
    decryptWholeText: [cipher, (heap, secret, other) =>
      core.decryptWholeText(heap, secret, other, true, "UTF-8", "en", {})],
    encryptLines: [text, (heap, secret) => core.encryptLines(heap, secret, "en", {})],
    decryptLines: [cipherLines, (heap, secret, other) =>
      core.decryptLines(heap, secret, other, true, "UTF-8", "en", {})],
    "decryptWholeText, the other reading": [cipher, (heap, secret, other) =>
      core.decryptWholeText(heap, other, secret, true, "CP949", "en", {})],
    "decryptLines, the other reading": [cipherLines, (heap, secret, other) =>
      core.decryptLines(heap, other, secret, true, "CP949", "en", {})],
  };
  for (const [name, [input, command]] of Object.entries(commands)) {
    const secret = new core.SecretBytes(password.slice());
    const other = new core.SecretBytes(otherBytes.slice());
    const heap = heapText(core, input);
    assert.ok(inHeap(core, password), "the search finds the password while the command holds it");
    const result = command(heap, secret, other);
    assert.strictEqual(result.error, undefined, name);
    if (name.endsWith("the other reading")) assert.ok(result.check.other !== undefined, name);
    secret.delete();
    other.delete();
    heap.delete();
    for (const [what, bytes] of Object.entries(secrets)) {
      assert.ok(!inHeap(core, bytes), `${what} left in the heap after ${name}`);
    }
  }
});

// The core's one boundary hands a failure back as {error: message}, never as a raised
// C++ exception, in the language the page asks in: a code page the C library does not
// know is named in English and in Korean.
test("a command's failure comes back as its message, in the page's language", async () => {
  const core = await MemocryptCore();
  const secret = new core.SecretBytes(new TextEncoder().encode("pw"));
  try {
    for (const [language, script] of [["en", /^[^\uAC00-\uD7A3]*$/], ["ko", /[\uAC00-\uD7A3]/]]) {
      const heap = heapText(core, new TextEncoder().encode("AAAA"));
      const result = core.decryptLines(heap, secret, secret, false, "NO-SUCH-CODE-PAGE", language, {});
      heap.delete();
      assert.match(result.error, /NO-SUCH-CODE-PAGE/);
      assert.match(result.error, script);
    }
  } finally {
    secret.delete();
  }
});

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

// An age text's secrets, found from the text itself with Node's own crypto: the
// passphrase, scrypt's first block (PBKDF2 of the passphrase, where its buffer starts),
// the key scrypt derives, the file key that key unwraps and the payload key made from
// it. None is left in the heap after the core encrypts or decrypts; and the random
// bytes the text is made of came from crypto.getRandomValues.
test("no passphrase, scrypt block, file key or payload key is left in the heap after an age command", async () => {
  const drawn = [];
  const getRandomValues = globalThis.crypto.getRandomValues.bind(globalThis.crypto);
  globalThis.crypto.getRandomValues = (array) => {
    drawn.push(array.length);
    return getRandomValues(array);
  };
  let core;
  try {
    core = await MemocryptCore();
    const passphrase = new TextEncoder().encode("age passphrase to wipe: 암호 문구 5d1e");
    const text = new TextEncoder().encode("an age text\nof two lines\n");
    const run = (bytes, command) => {
      const secret = new core.SecretBytes(passphrase.slice());
      const heap = heapText(core, bytes);
      assert.ok(inHeap(core, passphrase), "the search finds the passphrase while the command holds it");
      try {
        const result = command(heap, secret);
        assert.strictEqual(result.error, undefined);
        return result;
      } finally {
        secret.delete();
        heap.delete();
      }
    };
    const armorBytes = run(text, (heap, secret) => core.encryptAge(heap, secret, "en", {})).bytes;
    const armor = new TextDecoder().decode(armorBytes);
    assert.ok(drawn.length > 0, "the text's random bytes come from crypto.getRandomValues");

    const binary = Buffer.from(armor.split("\n").slice(1, -2).join(""), "base64");
    const [, , salt64, factor] = binary.toString("latin1").split("\n")[1].split(" ");
    const salt = Buffer.concat([Buffer.from("age-encryption.org/v1/scrypt"), Buffer.from(salt64, "base64")]);
    const body = Buffer.from(binary.toString("latin1").split("\n")[2], "base64");
    const N = 2 ** Number(factor);
    const key = crypto.scryptSync(passphrase, salt, 32, { N, r: 8, p: 1, maxmem: 300 * N * 8 * 128 });
    const unwrap = crypto.createDecipheriv("chacha20-poly1305", key, Buffer.alloc(12), { authTagLength: 16 });
    unwrap.setAuthTag(body.subarray(16));
    const fileKey = Buffer.concat([unwrap.update(body.subarray(0, 16)), unwrap.final()]);
    const macEnd = binary.indexOf("\n", binary.indexOf("\n---") + 1) + 1;
    const nonce = binary.subarray(macEnd, macEnd + 16);
    const payloadKey = Buffer.from(crypto.hkdfSync("sha256", fileKey, nonce, "payload", 32));
    // The key is right when it opens the one chunk (counter 0, last) to the text.
    const chunk = crypto.createDecipheriv("chacha20-poly1305", payloadKey, Buffer.from([...Array(11).fill(0), 1]),
                                          { authTagLength: 16 });
    chunk.setAuthTag(binary.subarray(binary.length - 16));
    const opened = Buffer.concat([chunk.update(binary.subarray(macEnd + 16, binary.length - 16)), chunk.final()]);
    assert.deepStrictEqual(new Uint8Array(opened), text);
    const firstBlock = crypto.pbkdf2Sync(passphrase, salt, 1, 128 * 8, "sha256").subarray(0, 64);
    const secrets = { passphrase, firstBlock, key, fileKey, payloadKey, "plain line": text.subarray(0, 12) };

    for (const [name, [bytes, command]] of Object.entries({
      encryptAge: [text, (heap, secret) => core.encryptAge(heap, secret, "en", {})],
      decryptAge: [armorBytes, (heap, secret) => core.decryptAge(heap, secret, "en", { highest: 22 })],
    })) {
      run(bytes, command);
      for (const [what, bytes] of Object.entries(secrets)) {
        assert.ok(!inHeap(core, bytes), `${what} left in the heap after ${name}`);
      }
    }
  } finally {
    globalThis.crypto.getRandomValues = getRandomValues;
  }
});

// The page's worker: converts the boxes' texts to bytes in the code page, runs the
// command in the wasm core, and hands back the target box's new text with the report
// the core composed (formats/report.h) in the language the request names. It composes
// no summary or warning of its own. The page stays responsive however large the texts
// are. (MESSAGES, Messages, CodePage and MemocryptCore are loaded before this file.)
"use strict";

const core = MemocryptCore();
let Module = null;  // the core once it is ready
let selfTestPassed = false;

// The core's answer, or an Error carrying its message.
function checked(result) {
  if (result.error !== undefined) throw new Error(result.error);
  return result;
}

// Runs command with the secret in the wasm heap, and wipes it there and here after.
function withSecret(bytes, command) {
  const secret = new Module.SecretBytes(bytes);
  bytes.fill(0);
  try {
    return command(secret);
  } finally {
    secret.delete();
  }
}

// Runs a decrypt with the secret and the secret in the other code page (undefined when
// that code page cannot hold it) in the wasm heap, and wipes both after.
function withSecrets(bytes, otherBytes, command) {
  const held = otherBytes !== undefined;
  return withSecret(bytes, (secret) => withSecret(held ? otherBytes : new Uint8Array(0), (other) =>
    command(secret, other, held)));
}

const encoder = new TextEncoder();

// Runs command with a box's text written in the code page straight into the wasm heap
// (UTF-8 by encodeInto; CP949 through the page's table), and wipes it there after. A
// text the code page cannot hold stops here, before the command. room is the bytes
// made for each UTF-16 unit at first: three hold any text, and a cipher text, ASCII,
// takes one each (it gets three only when it turns out to need more).
function withText(text, codePage, command, room = 3) {
  let heap;
  if (codePage === "CP949") {
    const bytes = CodePage.encode(text, codePage);
    heap = new Module.HeapBytes(bytes.length);
    heap.view().set(bytes);
    bytes.fill(0);
  } else {
    CodePage.check(text, codePage);
    heap = new Module.HeapBytes(room * text.length);
    let { read, written } = encoder.encodeInto(text, heap.view());
    if (read < text.length) {
      // Three bytes for each UTF-16 unit at most; a pair takes four for its two.
      heap.delete();
      heap = new Module.HeapBytes(3 * text.length);
      written = encoder.encodeInto(text, heap.view()).written;
    }
    heap.resize(written);
  }
  try {
    return command(heap);
  } finally {
    heap.delete();
  }
}

// A box's new text as the core gives it (web/boxbytes.h), for the page to decode once:
// {bytes, codePage, nul, pairs}, codePage "ASCII" for a cipher text.
function boxBytes({ bytes, nul = -1, pairs = 0 }, codePage) {
  return { bytes, codePage, nul, pairs };
}

// Where lines go, for the core: whether the box's last line is empty, and how many
// line breaks come before it.
function targetOf(text) {
  let breaks = 0;
  for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) ++breaks;
  return { lastEmpty: text === "" || text.endsWith("\n"), breaks };
}

// The other reading of the last decrypt (Read as CP949, Read as UTF-8), kept while the
// status line offers it: its code page, its bytes as the box shows them and, for lines,
// the target box's text before them. Wiped when a command starts or the offer goes.
let kept = null;

function dropKept() {
  if (kept !== null) kept.bytes.fill(0);
  kept = null;
}

// Keeps what the core offers, and says what to offer: the code page, or undefined.
function keep(check, target) {
  if (check.other === undefined) return undefined;
  kept = { ...check.other, target };
  return kept.codePage;
}

const commands = {
  // Whether a box's text can be held in the code page (before the prompt is shown).
  check({ text, codePage }) {
    CodePage.check(text, codePage);
    return {};
  },

  encryptWhole({ text, codePage, password, passwordError, language }) {
    const result = withText(text, codePage, (plain) => {
      if (passwordError) throw new Error(passwordError);
      return withSecret(password, (secret) => checked(Module.encryptWholeText(plain, secret, codePage, language)));
    });
    return { box: boxBytes(result, "ASCII"), status: result.status, warnings: result.warnings };
  },

  decryptWhole({ text, codePage, password, otherPassword, passwordError, language }) {
    if (passwordError) otherPassword?.fill(0);
    // Characters of a text in another code page than UTF-8, counted as the box will show it.
    const characters = (bytes) => CodePage.characters(CodePage.decode(bytes, codePage).replace(/\r\n?/g, "\n"));
    const result = withText(text, codePage, (cipher) => {
      if (passwordError) throw new Error(passwordError);
      return withSecrets(password, otherPassword, (secret, other, held) =>
        checked(Module.decryptWholeText(cipher, secret, other, held, codePage, language, { characters })));
    }, 1);
    const offer = keep(result.check, undefined);
    return { box: boxBytes(result, codePage), status: result.status, warnings: result.warnings, offer,
             ok: result.check.ok };
  },

  encryptLines({ text, target, codePage, password, language }) {
    const result = withText(text, codePage, (plain) => withSecret(password, (secret) =>
      checked(Module.encryptLines(plain, secret, language, { target: targetOf(target) }))));
    return { box: boxBytes(result, "ASCII"), firstLine: result.firstLine, status: result.status,
             warnings: result.warnings };
  },

  decryptLines({ text, target, codePage, password, otherPassword, language }) {
    const result = withText(text, codePage, (cipher) => withSecrets(password, otherPassword, (secret, other, held) =>
      checked(Module.decryptLines(cipher, secret, other, held, codePage, language, { target: targetOf(target) }))), 1);
    const offer = keep(result.check, target);
    return { box: boxBytes(result, codePage), firstLine: result.firstLine, status: result.status,
             warnings: result.warnings, offer, ok: result.check.ok };
  },

  // The kept other reading, shown in its code page, which the page selects from now on;
  // the last decrypted lines are appended again in place of the first reading's.
  readOther({ language }) {
    if (kept === null) throw new Messages.MessageError("NothingToReadAgain");
    const { codePage, target } = kept;
    const report = checked(Module.shownOther(codePage, language));
    // The bytes go to the page, which wipes them once decoded.
    const box = { ...boxBytes(kept, codePage), before: target };
    const firstLine = target === undefined ? 0 : kept.firstLine;
    kept = null;
    return { box, firstLine, codePage, status: report.status, warnings: report.warnings };
  },

  // A file opened or dropped into a box: its text, as a box keeps text, when its bytes
  // are text in the code page by the core's rule; otherwise the message that refuses it,
  // naming the other code page when the file reads in that one.
  readFile({ bytes, name, codePage, language }) {
    try {
      // A byte-order mark says UTF-8, whatever the selector says; the box then holds the
      // text without it, as no other code page holds the mark.
      const marked = codePage !== "UTF-8" && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
      const readAs = marked ? "UTF-8" : codePage;
      // The core refuses bytes that are not text, naming the other code page when it reads them.
      const other = marked ? "" : CodePage.names.find((page) => page !== readAs);
      const refusal = checked(Module.checkFile(bytes, name, readAs, other, language)).refusal;
      if (refusal !== "") throw new Error(refusal);
      const text = CodePage.decode(bytes, readAs, !marked).replace(/\r\n?/g, "\n");
      if (marked) {
        try {
          CodePage.encode(text, codePage).fill(0);
        } catch (e) {
          if (!(e instanceof CodePage.Unrepresentable)) throw e;
          throw new Messages.MessageError("FileUtf8NotInCodePage",
                                          { file: name, character: e.args.character, codepage: codePage });
        }
      }
      return { text };
    } finally {
      bytes.fill(0);
    }
  },

  // The offer is gone (the decrypted text was edited): the kept bytes go too.
  dropOther() {
    dropKept();
    return {};
  },
};

// The core's start-up self-test, which the window and the tool run before their first
// command too: {lines: one per algorithm, failure: empty when all pass}.
function selfTest(language) {
  const report = checked(Module.selfTest(language));
  selfTestPassed = report.failure === "";
  return report;
}
commands.selfTest = ({ language }) => selfTest(language);

// The worker's one boundary: whatever a command raises becomes a message for the error
// box. A C++ exception that leaves the core outside its own boundary (the SecretBytes
// constructor's, out of memory) reaches here as no Error and with no message; the page
// then says what the window says for a failure without a text.
onmessage = async (event) => {
  const request = event.data;
  let reply;
  try {
    Module = await core;
    // A core that fails its known answers touches no text: every command says why.
    if (!selfTestPassed && request.op !== "selfTest") {
      const { failure } = selfTest(request.language);
      if (failure !== "") throw new Error(failure);
    }
    // A new command ends the offer of the last one's other reading; the check that a
    // line command makes before its prompt does not, as the prompt may be cancelled, and
    // neither does a file opened into the plain or cipher box.
    if (!["readOther", "check", "readFile"].includes(request.op)) dropKept();
    // An age text takes its own command (worker_age.js).
    reply = (ageCommand(request) ?? commands[request.op])(request);
  } catch (e) {
    reply = { error: Messages.errorText(e, request.language) };
  } finally {
    // A command that stopped before it took the secrets (a text the code page cannot
    // hold) leaves them here: they are wiped whatever happened.
    request.password?.fill(0);
    request.otherPassword?.fill(0);
  }
  reply.id = request.id;
  // A new text's bytes move to the page, uncopied.
  postMessage(reply, reply.box ? [reply.box.bytes.buffer] : []);
};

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

// A box's whole text as the window reads it: its lines joined by CR LF.
function wholeText(text) {
  return text.replace(/\n/g, "\r\n");
}

// Text as a box keeps it: line breaks as LF.
function boxText(bytes, codePage) {
  return CodePage.decode(bytes, codePage).replace(/\r\n?/g, "\n");
}

// What a box shows of bytes, as the window's boxes show them: up to the first NUL.
function shown(bytes, codePage) {
  const nul = bytes.indexOf(0);
  return { text: boxText(nul < 0 ? bytes : bytes.subarray(0, nul), codePage), cut: nul >= 0 };
}

// Where lines go, for the core: whether the box's last line is empty, and how many
// line breaks come before it.
function targetOf(text) {
  return { lastEmpty: text === "" || text.endsWith("\n"), breaks: (text.match(/\n/g) || []).length };
}

// The box's text with the lines the core appended (bytes split at ends, each with the
// breaks the core gave it), in the code page.
function appended(target, { bytes, ends, breaks }, codePage) {
  const parts = [target];
  let start = 0;
  ends.forEach((end, i) => {
    parts.push((breaks[i] & 1 ? "\n" : "") + boxText(bytes.subarray(start, end), codePage) + (breaks[i] & 2 ? "\n" : ""));
    start = end;
  });
  return parts.join("");
}

// The other reading of the last decrypt (Read as CP949, Read as UTF-8), kept while the
// status line offers it: its code page, its bytes and, for lines, their ends and the
// target box's text before them. Wiped when a command starts or the offer goes.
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
    CodePage.encode(text, codePage).fill(0);
    return {};
  },

  encryptWhole({ text, codePage, password, passwordError, language }) {
    const plain = CodePage.encode(wholeText(text), codePage);
    if (passwordError) throw new Error(passwordError);
    try {
      const facts = { characters: CodePage.characters(text) };
      const result = withSecret(password, (secret) => checked(Module.encryptWholeText(plain, secret, language, facts)));
      return { text: result.text, status: result.status, warnings: result.warnings };
    } finally {
      plain.fill(0);
    }
  },

  // The box's text goes as the window reads it, its lines joined by CR LF; the format
  // decides what its line breaks are.
  decryptWhole({ text, codePage, password, otherPassword, passwordError, language }) {
    if (passwordError) otherPassword?.fill(0);
    const cipher = CodePage.encode(wholeText(text), codePage);
    if (passwordError) throw new Error(passwordError);
    // Characters of a text in another code page than UTF-8, counted as the box will show it.
    const characters = (bytes) => CodePage.characters(boxText(bytes, codePage));
    const result = withSecrets(password, otherPassword, (secret, other, held) =>
      checked(Module.decryptWholeText(cipher, secret, other, held, codePage, language, { characters })));
    // The box shows the text up to a NUL, as the window's does; a copy takes all of it.
    const out = shown(result.bytes, codePage);
    const full = out.cut ? boxText(result.bytes, codePage) : undefined;
    result.bytes.fill(0);
    const offer = keep(result.check, undefined);
    return { text: out.text, full, status: result.status, warnings: result.warnings, offer, ok: result.check.ok };
  },

  encryptLines({ text, target, codePage, password, language }) {
    const plain = CodePage.encode(text, codePage);
    try {
      const result = withSecret(password, (secret) =>
        checked(Module.encryptLines(plain, secret, language, { target: targetOf(target) })));
      return { text: appended(target, result, codePage), firstLine: result.firstLine, status: result.status,
               warnings: result.warnings };
    } finally {
      plain.fill(0);
    }
  },

  decryptLines({ text, target, codePage, password, otherPassword, language }) {
    const cipher = CodePage.encode(text, codePage);
    const result = withSecrets(password, otherPassword, (secret, other, held) =>
      checked(Module.decryptLines(cipher, secret, other, held, codePage, language, { target: targetOf(target) })));
    const out = appended(target, result, codePage);
    result.bytes.fill(0);
    const offer = keep(result.check, target);
    return { text: out, firstLine: result.firstLine, status: result.status, warnings: result.warnings, offer,
             ok: result.check.ok };
  },

  // The kept other reading, shown in its code page, which the page selects from now on;
  // the last decrypted lines are appended again in place of the first reading's.
  readOther({ language }) {
    if (kept === null) throw new Messages.MessageError("NothingToReadAgain");
    const { codePage } = kept;
    const out = kept.ends === undefined
      ? { text: shown(kept.bytes, codePage).text, firstLine: 0 }
      : { text: appended(kept.target, kept, codePage), firstLine: kept.firstLine };
    dropKept();
    const report = checked(Module.shownOther(codePage, language));
    return { ...out, codePage, status: report.status, warnings: report.warnings };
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
  }
  reply.id = request.id;
  postMessage(reply);
};

// The page's worker: converts the boxes' texts to bytes in the code page, runs the
// command in the wasm core, and hands back the target box's new text. The page stays
// responsive however large the texts are. Every text it composes is in the language the
// request names. (MESSAGES, Messages, CodePage and MemocryptCore are loaded before this
// file.)
"use strict";

const core = MemocryptCore();
let Module = null;  // the core once it is ready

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

// Appends lines to a box's text as the window's boxes do: a line fills an empty last
// line and is followed by a break, otherwise a break comes first. A line cut at a NUL
// gets no break after it, so the next one starts with one.
function appendLines(target, lines) {
  const parts = [target];
  let lastEmpty = target === "" || target.endsWith("\n");
  const firstLine = (target.match(/\n/g) || []).length + (lastEmpty ? 0 : 1);
  for (const { text, cut } of lines) {
    const piece = lastEmpty ? (cut ? text : text + "\n") : "\n" + text;
    parts.push(piece);
    if (piece !== "") lastEmpty = piece.endsWith("\n");
  }
  return { text: parts.join(""), firstLine };
}

// A count ("12 characters", "문자 12개"): count is CountCharacters, CountLines, ...
function counted(language, count, n) {
  return Messages.text(language, count, { n });
}

// ---- the status line's warnings ----

function emptySecret(password, message, language) {
  return password.length === 0 ? [Messages.text(language, message)] : [];
}

let base64Classes = null;  // the core's class of each byte (crypto/mcbase64.h)

// Characters of a text outside the Base64 alphabet and its pad, line breaks left out:
// the window's decoding reads each as "A". A byte-order mark at the very start is
// none: the decoding skips it there.
function outsideBase64(text) {
  if (base64Classes === null) base64Classes = Module.base64Classes();
  let outside = 0;
  const start = text.charCodeAt(0) === Module.BYTE_ORDER_MARK ? 1 : 0;
  for (let i = start; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    if (c < 0x80) {
      const kind = base64Classes[c];
      if (kind === Module.BASE64_ALPHABET || kind === Module.BASE64_PAD || c === 0x0a || c === 0x0d) continue;
    } else if (CodePage.pairAt(text, i)) {
      ++i;
    }
    ++outside;
  }
  return outside;
}

// Characters of the cipher box that the window's decoding reads as "A" (line breaks
// end lines, or are left out of a whole text); or, for a whole text without any, where
// it is otherwise not whole Base64 (a "=" before the end, a character over), as the
// core found it (fault; undefined when there is none or for lines).
// bytes are the box's text in the code page: each of their bytes outside Base64 is
// what the decoding read as "A" (a Hangul syllable is two or three).
function damage(text, bytes, fault, language) {
  const outside = outsideBase64(text);
  const box = Messages.text(language, "CipherTextName");
  if (outside > 0) {
    const read = counted(language, "CountReadAsA", readAsA(bytes));
    return [Messages.text(language, "OutsideBase64", { n: outside, box, read })];
  }
  if (fault === undefined) return [];
  return [Messages.text(language, "NotWholeBase64", { fault, box })];
}

function readAsA(bytes) {
  let read = 0;
  const start = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
  for (let i = start; i < bytes.length; ++i) {
    const kind = base64Classes[bytes[i]];
    if (kind !== Module.BASE64_ALPHABET && kind !== Module.BASE64_PAD && bytes[i] !== 0x0a && bytes[i] !== 0x0d) ++read;
  }
  return read;
}

// What the core says of the decrypted bytes, as the window says it.
function notText(check) {
  return check.warning ? [check.warning] : [];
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

// The decrypted lines of bytes split at ends, as the box shows them.
function shownLines(bytes, ends, codePage) {
  const lines = [];
  let start = 0;
  for (const end of ends) {
    lines.push(shown(bytes.subarray(start, end), codePage));
    start = end;
  }
  return lines;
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
    const warnings = emptySecret(password, "PasswordWasEmpty", language);
    try {
      const result = withSecret(password, (secret) => checked(Module.encryptWholeText(plain, secret, language)));
      const characters = counted(language, "CountCharacters", CodePage.characters(text));
      const status = Messages.text(language, "EncryptedWholeText", { characters });
      return { text: result.text, status, warnings };
    } finally {
      plain.fill(0);
    }
  },

  // A whole-text cipher text is one line: line breaks in the box are a wrapped cipher
  // text, and are left out rather than read as "A".
  decryptWhole({ text, codePage, password, otherPassword, passwordError, language }) {
    const joined = text.replace(/\n/g, "");
    if (passwordError) otherPassword?.fill(0);
    const cipher = CodePage.encode(joined, codePage);
    if (passwordError) throw new Error(passwordError);
    const result = withSecrets(password, otherPassword, (secret, other, held) =>
      checked(Module.decryptWholeText(cipher, secret, other, held, codePage, language)));
    // The damage first: it is the cause of what the text check finds.
    const warnings = [...damage(joined, cipher, result.base64Fault, language), ...notText(result.check),
                      ...emptySecret(password, "PasswordWasEmpty", language)];
    // The box shows the text up to a NUL, as the window's does; the count and a copy
    // take all of it. A UTF-8 text is counted by the core, as the window counts it.
    const out = shown(result.bytes, codePage);
    const full = out.cut ? boxText(result.bytes, codePage) : out.text;
    const characters = result.characters ?? CodePage.characters(full);
    result.bytes.fill(0);
    const status = Messages.text(language, "DecryptedWholeText",
                                 { characters: counted(language, "CountCharacters", characters) });
    const offer = keep(result.check, undefined);
    return { text: out.text, full: out.cut ? full : undefined, status, warnings, offer };
  },

  encryptLines({ text, target, codePage, password, language }) {
    const plain = CodePage.encode(text, codePage);
    const warnings = emptySecret(password, "PassphraseWasEmpty", language);
    try {
      const result = withSecret(password, (secret) => checked(Module.encryptLines(plain, secret, language)));
      const lines = [];
      const cipher = new TextDecoder("ascii").decode(result.bytes);
      let start = 0;
      for (const end of result.ends) {
        lines.push({ text: cipher.slice(start, end), cut: false });
        start = end;
      }
      const out = appendLines(target, lines);
      const encrypted = counted(language, "CountLines", lines.length);
      const status = result.skipped
        ? Messages.text(language, "EncryptedLinesSkipping",
                        { lines: encrypted, skipped: counted(language, "CountEmptyLines", result.skipped) })
        : Messages.text(language, "EncryptedLines", { lines: encrypted });
      return { text: out.text, firstLine: out.firstLine, status, warnings };
    } finally {
      plain.fill(0);
    }
  },

  decryptLines({ text, target, codePage, password, otherPassword, language }) {
    const cipher = CodePage.encode(text, codePage);
    // The lines are numbered as Memo3 will number them, after its own.
    const firstLine = appendLines(target, []).firstLine + 1;
    const result = withSecrets(password, otherPassword, (secret, other, held) =>
      checked(Module.decryptLines(cipher, secret, other, held, codePage, firstLine, language)));
    const warnings = [...damage(text, cipher, undefined, language), ...notText(result.check),
                      ...emptySecret(password, "PassphraseWasEmpty", language)];
    const lines = shownLines(result.bytes, result.ends, codePage);
    result.bytes.fill(0);
    const out = appendLines(target, lines);
    const offer = keep(result.check, target);
    const status = Messages.text(language, "DecryptedLines", { lines: counted(language, "CountLines", lines.length) });
    return { text: out.text, firstLine: out.firstLine, status, warnings, offer };
  },

  // The kept other reading, shown in its code page, which the page selects from now on;
  // the last decrypted lines are appended again in place of the first reading's.
  readOther({ language }) {
    if (kept === null) throw new Messages.MessageError("NothingToReadAgain");
    const { codePage } = kept;
    let out;
    if (kept.ends === undefined) {
      out = { text: shown(kept.bytes, codePage).text, firstLine: 0 };
    } else {
      out = appendLines(kept.target, shownLines(kept.bytes, kept.ends, codePage));
    }
    dropKept();
    return { ...out, codePage, status: Messages.text(language, "ShownAsCodePage", { codepage: codePage }) };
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
      const finding = checked(Module.checkFile(bytes, readAs, language)).finding;
      if (finding !== "") {
        const other = CodePage.names.find((page) => page !== readAs);
        const reads = !marked && checked(Module.checkFile(bytes, other, language)).finding === "";
        const args = { file: name, codepage: readAs, finding, other };
        throw new Messages.MessageError(reads ? "FileNotTextReadsAs" : "FileNotText", args);
      }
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

// The worker's one boundary: whatever a command raises becomes a message for the error
// box. A C++ exception that leaves the core outside its own boundary (the SecretBytes
// constructor's, out of memory) reaches here as no Error and with no message; the page
// then says what the window says for a failure without a text.
onmessage = async (event) => {
  const request = event.data;
  let reply;
  try {
    Module = await core;
    // A new command ends the offer of the last one's other reading; the check that a
    // line command makes before its prompt does not, as the prompt may be cancelled, and
    // neither does a file opened into the plain or cipher box.
    if (!["readOther", "check", "readFile"].includes(request.op)) dropKept();
    reply = commands[request.op](request);
  } catch (e) {
    reply = { error: Messages.errorText(e, request.language) };
  }
  reply.id = request.id;
  postMessage(reply);
};

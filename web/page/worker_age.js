// Age texts in the worker: the whole-text commands in age, the line decrypt that an age
// text refuses, and an age file opened into the cipher box. An age text holds UTF-8
// with LF line ends whatever the page's code page, so it is read and written in UTF-8;
// its passphrase too, which of a request's two secrets is the UTF-8 one. The key
// derivation tells the page how far it is as it runs, for its progress and Cancel.
// (Loaded after worker.js.)
"use strict";

// The highest work factor the page reads: scrypt needs 2^(factor + 10) bytes, and the
// page's core may grow to 1 GiB (web/CMakeLists.txt), which holds factor 19's 512 MiB
// beside a large text and not factor 20's 1 GiB (tests/web/work_factor_limit.py
// measures it in Chromium).
const kPageHighestWorkFactor = 19;

// The key derivation's progress, posted to the page while the command runs.
function keyingProgress(id) {
  return (done, total) => postMessage({ id, progress: total > 0 ? done / total : 1 });
}

// The request's passphrase as UTF-8 bytes: its own secret in UTF-8, or the other one;
// the one that is not taken is wiped.
function utf8Secret({ codePage, password, otherPassword }) {
  const [taken, other] = codePage === "UTF-8" ? [password, otherPassword] : [otherPassword, password];
  other?.fill(0);
  if (taken === undefined) throw new Messages.MessageError("PassphraseNotInCodePage", { codepage: "UTF-8" });
  return taken;
}

// The box's text in UTF-8 when it holds an age armor (perhaps inside other text, as a
// pasted mail), or null.
function ageTextIn(text) {
  const bytes = CodePage.encode(text, "UTF-8");
  if (Module.holdsAgeArmor(bytes)) return bytes;
  bytes.fill(0);
  return null;
}

function encryptAge(request) {
  const { text, language, id, reencrypt } = request;
  const passphrase = utf8Secret(request);
  const plain = CodePage.encode(text, "UTF-8");
  try {
    const facts = { characters: CodePage.characters(text), progress: keyingProgress(id), reencrypt };
    const result = withSecret(passphrase, (secret) => checked(Module.encryptAge(plain, secret, language, facts)));
    return { text: result.text, status: result.status, warnings: result.warnings };
  } finally {
    plain.fill(0);
  }
}

function decryptAge(request, cipher) {
  const { language, id } = request;
  const passphrase = utf8Secret(request);
  const facts = { highest: kPageHighestWorkFactor, progress: keyingProgress(id) };
  const result = withSecret(passphrase, (secret) => checked(Module.decryptAge(cipher, secret, language, facts)));
  const out = shown(result.bytes, "UTF-8");
  const full = out.cut ? boxText(result.bytes, "UTF-8") : undefined;
  result.bytes.fill(0);
  return { text: out.text, full, status: result.status, warnings: result.warnings };
}

// The command for a request that concerns an age text, or undefined for the others.
function ageCommand(request) {
  const { op } = request;
  if (op === "encryptWhole" && request.format === "age") return encryptAge;
  if (op === "decryptWhole") {
    const cipher = ageTextIn(request.text);
    if (cipher !== null) return (r) => decryptAge(r, cipher);
  }
  // The line decrypt reads nothing of an age text, and says so before its prompt.
  if (op === "check" && request.decrypting) {
    const cipher = ageTextIn(request.text);
    if (cipher !== null) {
      cipher.fill(0);
      return ({ language }) =>
        ({ warning: Messages.text(language, "AgeTextForWholeButton", { button: request.wholeButton }) });
    }
  }
  // A binary age file goes into the box as its armor, the same bytes in text.
  if (op === "readFile" && Module.isBinaryAge(request.bytes)) {
    return ({ bytes, language }) => {
      try {
        return { text: checked(Module.armorAge(bytes, language)).text, armored: true };
      } finally {
        bytes.fill(0);
      }
    };
  }
  return undefined;
}

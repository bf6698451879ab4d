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

// Every armor holds this line; a text without it is no age text, and only a text with
// it goes to the core, which finds the armor by its own rule.
const kArmorBegin = "-----BEGIN AGE ENCRYPTED FILE-----";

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

// Runs command with the box's text in UTF-8 in the wasm heap when it holds an age armor
// (perhaps inside other text, as a pasted mail); otherwise returns otherwise().
function withAgeText(text, command, otherwise) {
  if (!text.includes(kArmorBegin)) return otherwise();
  let found = false;
  const result = withText(text, "UTF-8", (heap) => {
    found = Module.holdsAgeArmor(heap);
    return found ? command(heap) : undefined;
  });
  return found ? result : otherwise();
}

function encryptAge(request) {
  const { text, language, id, reencrypt } = request;
  const passphrase = utf8Secret(request);
  const facts = { progress: keyingProgress(id), reencrypt };
  const result = withText(text, "UTF-8", (plain) =>
    withSecret(passphrase, (secret) => checked(Module.encryptAge(plain, secret, language, facts))));
  return { box: boxBytes(result, "ASCII"), status: result.status, warnings: result.warnings };
}

function decryptAge(request, cipher) {
  const { language, id } = request;
  const passphrase = utf8Secret(request);
  const facts = { highest: kPageHighestWorkFactor, progress: keyingProgress(id) };
  const result = withSecret(passphrase, (secret) => checked(Module.decryptAge(cipher, secret, language, facts)));
  return { box: boxBytes(result, "UTF-8"), status: result.status, warnings: result.warnings };
}

// The command for a request that may concern an age text, or undefined for the others.
function ageCommand(request) {
  const { op } = request;
  if (op === "encryptWhole" && request.format === "age") return encryptAge;
  if (op === "decryptWhole")
    return (r) => withAgeText(r.text, (cipher) => decryptAge(r, cipher), () => commands.decryptWhole(r));
  // The line decrypt reads nothing of an age text, and says so before its prompt.
  if (op === "check" && request.decrypting) {
    return (r) => withAgeText(r.text, () =>
      ({ warning: Messages.text(r.language, "AgeTextForWholeButton", { button: r.wholeButton }) }),
      () => commands.check(r));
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

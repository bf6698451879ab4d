// The page: the window's four commands behind its four buttons, the passphrase prompt
// and the error box. The work itself runs in the worker (worker.js), so the page never
// freezes; this side reads and writes the boxes and turns secrets into bytes.
"use strict";

const $ = (id) => document.getElementById(id);
const memo = { Memo1: new Box($("Memo1")), Memo2: new Box($("Memo2")), Memo3: new Box($("Memo3")) };
const areas = Object.values(memo).map((box) => box.area);
const buttons = [$("Button1"), $("Button2"), $("Button3"), $("Button4")];
const kPassphraseMaxBytes = 255;  // the prompt's limit, in bytes of the code page
const kCodePageKey = "memocrypt.codePage";

// ---- the worker ----

const workerUrl = URL.createObjectURL(new Blob([$("WorkerSource").textContent], { type: "text/javascript" }));
const pending = new Map();
let lastId = 0;
let worker = null;

function startWorker() {
  worker = new Worker(workerUrl);
  worker.onmessage = (event) => {
    // A key derivation's progress comes while its command runs (age.js shows it).
    if (event.data.progress !== undefined) return showProgress(event.data.progress);
    const { resolve, request } = pending.get(event.data.id);
    pending.delete(event.data.id);
    resolve(received(event.data, request));
  };
  worker.onerror = (event) => {
    event.preventDefault();
    for (const { resolve } of pending.values()) resolve({ error: say("WorkerFailed") });
    pending.clear();
  };
}
startWorker();

// Cancel stops the worker where it is, since a command runs in it to the end: its heap
// goes with it, and a fresh worker takes the next command. Nothing of the cancelled
// command reaches a box.
function cancelWork() {
  worker.terminate();
  for (const { resolve } of pending.values()) resolve({ cancelled: true });
  pending.clear();
  startWorker();
}

// Sends a request in the page's language; secrets and a file's bytes travel as
// transferred buffers, so no copy stays here.
function run(request) {
  request.language = language();
  const transfer = [request.password, request.otherPassword, request.bytes].filter((bytes) => bytes)
    .map((bytes) => bytes.buffer);
  return new Promise((resolve) => {
    request.id = ++lastId;
    pending.set(request.id, { resolve, request });
    worker.postMessage(request, transfer);
  });
}

// A reply's new box text, from the bytes the worker moved here (web/boxbytes.h), decoded
// in one pass (a decrypted text's bytes wiped after): text, the whole text as full when
// the box shows only its start (up to a NUL), and characters, as the box's note counts
// them. Lines are appended to the target box's text the request sent, or to the one the
// worker kept with them.
function received(reply, request) {
  if (reply.box === undefined) return reply;
  const { bytes, codePage: page, nul, pairs, before = request.target || "" } = reply.box;
  delete reply.box;
  const decoder = CodePage.decoder(page, true);
  const shown = decoder.decode(nul >= 0 ? bytes.subarray(0, nul) : bytes);
  if (nul >= 0) reply.full = before + decoder.decode(bytes);
  if (page !== "ASCII") bytes.fill(0);
  reply.text = before + shown;
  reply.characters = before === "" ? shown.length - pairs : undefined;
  return reply;
}

// ---- settings ----

function codePage() {
  return $("CodePage").value;
}

(() => {
  const select = $("CodePage");
  try {
    const stored = localStorage.getItem(kCodePageKey);
    if (CodePage.names.includes(stored)) select.value = stored;
  } catch (e) {
    // Storage may be switched off; the choice then lasts as long as the page.
  }
  select.addEventListener("change", () => {
    try {
      localStorage.setItem(kCodePageKey, select.value);
    } catch (e) {}
  });
})();

// ---- the error box and the status line ----

// The message as the window shows it: a "." is added unless it ends in ".", "!",
// ")", "," or a space (anything at or below "." in code order).
function messageText(message) {
  return message !== "" && message[message.length - 1] > "." ? message + "." : message;
}

function showError(message) {
  const box = $("ErrorBox");
  $("ErrorText").textContent = messageText(message);
  return new Promise((resolve) => {
    box.addEventListener("close", resolve, { once: true });
    box.showModal();
    $("ErrorOK").focus();
  });
}
$("ErrorOK").addEventListener("click", () => $("ErrorBox").close());

// The summary goes to a polite live region and the warnings to an alert, which screen
// readers announce at once; the line shows both, with the style's icon for a warning.
function setStatus(text, warnings = []) {
  $("StatusLine").classList.toggle("warning", warnings.length > 0);
  $("StatusSummary").textContent = text;
  const warning = $("StatusWarning");
  warning.textContent = "";
  if (warnings.length > 0) {
    // The icon is drawn by the style; screen readers hear the word.
    const label = document.createElement("span");
    label.className = "hidden-text";
    label.textContent = say("WarningLabel") + " ";
    warning.append(label, warnings.join(" · "));
  }
}

// ---- the passphrase prompt ----

const passphrasePrompt = {
  dialog: $("PassphraseDialog"),
  input: $("Passphrase"),
  note: $("PassphraseNote"),
  heldKey: false,  // a key may still be held from the button that opened the prompt

  // The passphrase typed, or null when the user cancels.
  ask() {
    this.input.value = "";
    this.mark(false);
    this.heldKey = true;
    this.dialog.returnValue = "";
    return new Promise((resolve) => {
      this.dialog.addEventListener(
        "close",
        () => {
          const value = this.dialog.returnValue === "ok" ? this.input.value : null;
          this.input.value = "";
          this.mark(false);
          resolve(value);
        },
        { once: true }
      );
      this.dialog.showModal();
      this.input.focus();
    });
  },

  // An edit that takes the value past the limit, typed or pasted, is cut at its last
  // whole character that fits, as a length limit cuts it; the text after the caret was
  // there before and stays. A character the code page lacks is let through: OK then
  // reports it.
  limit() {
    const input = this.input;
    const value = input.value;
    if (CodePage.byteLength(value, codePage()) <= kPassphraseMaxBytes) {
      this.mark(false);
      return;
    }
    let end = input.selectionEnd;
    // A masked field may report its caret inside the surrogate pair just inserted.
    if (end > 0 && value.codePointAt(end - 1) > 0xffff) ++end;
    const rest = CodePage.byteLength(value.slice(end), codePage());
    let room = kPassphraseMaxBytes - rest;
    if (rest < 0 || room < 0) [end, room] = [value.length, kPassphraseMaxBytes];
    // Both code pages give each character its own bytes, so they add up.
    let keep = 0;
    for (const character of value.slice(0, end)) {
      room -= CodePage.byteLength(character, codePage());
      if (room < 0) break;
      keep += character.length;
    }
    input.value = value.slice(0, keep) + value.slice(end);
    input.setSelectionRange(keep, keep);
    this.mark(true);
  },

  // The note beside the field, a live region, says the last edit was cut until an edit fits.
  mark(cut) {
    if (cut) show(this.note, "CutToBytes", { n: kPassphraseMaxBytes });
    else clear(this.note);
  },
};
passphrasePrompt.input.addEventListener("input", (event) => {
  if (!event.isComposing) passphrasePrompt.limit();
});
passphrasePrompt.input.addEventListener("compositionend", () => passphrasePrompt.limit());
passphrasePrompt.input.addEventListener("keydown", (event) => {
  if (event.key === "Enter" && !event.isComposing) {
    event.preventDefault();
    passphrasePrompt.dialog.close("ok");
  }
});
// Enter held on a line button repeats into the prompt it opened, where it would confirm
// it (and a held Space would type into it). Those repeats are dropped until a key is
// let go or pressed afresh.
passphrasePrompt.dialog.addEventListener(
  "keydown",
  (event) => {
    if (!event.repeat) {
      passphrasePrompt.heldKey = false;
    } else if (passphrasePrompt.heldKey && (event.key === "Enter" || event.key === " ")) {
      event.preventDefault();
      event.stopPropagation();
    }
  },
  true
);
passphrasePrompt.dialog.addEventListener("keyup", () => (passphrasePrompt.heldKey = false), true);
$("PassphraseOK").addEventListener("click", () => passphrasePrompt.dialog.close("ok"));
$("PassphraseCancel").addEventListener("click", () => passphrasePrompt.dialog.close(""));

// ---- the commands ----

// A secret's bytes, or the message that says it cannot be held in the code page
// (kind, "password" or "passphrase", names the secret there).
function secret(text, kind) {
  try {
    return { password: CodePage.encode(text, codePage(), kind) };
  } catch (e) {
    if (!(e instanceof CodePage.Unrepresentable)) throw e;
    return { passwordError: e.text(language()) };
  }
}

// A decrypt's secret, and its bytes in the page's other code page for the other
// reading (none when that code page cannot hold it). The core tries CP949 after UTF-8
// and UTF-8 after CP949, the page's two code pages; the page converts, as the core's
// C library here cannot convert to CP949.
function decryptSecret(text, kind) {
  const result = secret(text, kind);
  const other = CodePage.names.find((page) => page !== codePage());
  try {
    result.otherPassword = CodePage.encode(text, other, kind);
  } catch (e) {
    if (!(e instanceof CodePage.Unrepresentable)) throw e;
  }
  return result;
}

// Runs one command with the page locked: the buttons are off and no box takes an edit
// until it has finished, as the window takes no input during a command. (Edits are
// refused as they come rather than by making the boxes read-only, which would make
// the browser lay out megabytes of text again.)
let busy = false;
document.addEventListener(
  "beforeinput",
  (event) => {
    if (busy && areas.includes(event.target)) event.preventDefault();
  },
  true
);

// Open and Save too wait for a command: they read or replace a box.
// A change of language waits too, so that the command answers in the language it was asked in.
const lockedControls = [...buttons, $("CodePage"), $("Language"), ...document.querySelectorAll(".tools button")];

async function locked(command) {
  busy = true;
  for (const control of lockedControls) control.disabled = true;
  try {
    await command();
  } catch (e) {
    await showError(Messages.errorText(e, language()));
  } finally {
    busy = false;
    for (const control of lockedControls) control.disabled = stopped !== null && buttons.includes(control);
    if ($("StatusSummary").textContent === say("Working")) setStatus("");
  }
}

// The worker's work, with "Working…" in the status line when it takes a while.
async function working(request) {
  const timer = setTimeout(() => setStatus(say("Working")), 200);
  try {
    return await run(request);
  } finally {
    clearTimeout(timer);
  }
}

async function finish(reply, apply) {
  if (reply.cancelled) {
    offerOtherReading(undefined);
    setStatus(say("CancelledNothingChanged"));
    return;
  }
  if (reply.error !== undefined) {
    await showError(reply.error);
    return;
  }
  apply(reply);
  setStatus(reply.status, reply.warnings || []);
  offerOtherReading(reply.offer);
}

// ---- the other reading ----

// "Read as CP949" (or UTF-8) beside the status line while the worker keeps the last
// decrypt's other reading; it shows that reading without asking for the secret again.
function offerOtherReading(codePageName) {
  const action = $("StatusAction");
  action.hidden = codePageName === undefined;
  if (codePageName !== undefined) show(action, "ReadAsCodePage", { codepage: codePageName });
}

$("StatusAction").addEventListener("click", () =>
  locked(async () => {
    offerOtherReading(undefined);
    await finish(await working({ op: "readOther" }), (reply) => {
      const select = $("CodePage");
      select.value = reply.codePage;
      select.dispatchEvent(new Event("change"));
      memo.Memo3.set(reply.text, undefined, reply.characters);
      memo.Memo3.showLine(reply.firstLine);
    });
  })
);

// An edit of the decrypted text makes the kept reading no longer the box's.
memo.Memo3.area.addEventListener("input", () => {
  if ($("StatusAction").hidden) return;
  offerOtherReading(undefined);
  run({ op: "dropOther" });
});

function wholeTextCommand(op, source, target) {
  return locked(async () => {
    offerOtherReading(undefined);
    offerReencrypt(null);
    // An age text's passphrase is UTF-8 whatever the code page: of a decrypt's two
    // secrets, the worker takes the UTF-8 one.
    const format = op === "encryptWhole" ? chosenFormat() : undefined;
    const typed = $("Edt_Password").value;
    const password = (op === "decryptWhole" || format === "age" ? decryptSecret : secret)(typed, "password");
    const request = { op, format, codePage: codePage(), text: source.value, ...password };
    // The target box shows the start of its new text.
    const reply = await working(request);
    await finish(reply, (reply) => {
      target.set(reply.text, reply.full, reply.characters);
      target.showLine(0);
    });
    offerReencrypt(reply, true);
  });
}

function lineCommand(op, source, target) {
  return locked(async () => {
    // Lines are appended as they are made: a line the code page cannot hold must stop
    // the command before the prompt.
    const check = await run({ op: "check", codePage: codePage(), text: source.value,
                              decrypting: op === "decryptLines", wholeButton: $("Button2").textContent });
    if (check.error !== undefined) {
      await showError(check.error);
      return;
    }
    // The source holds what this command does not read (an age text): the status says so.
    if (check.warning !== undefined) return setStatus("", [check.warning]);
    const passphrase = await passphrasePrompt.ask();
    if (passphrase === null) return;
    const bytes = (op === "decryptLines" ? decryptSecret : secret)(passphrase, "passphrase");
    if (bytes.passwordError) {
      await showError(bytes.passwordError);
      return;
    }
    offerOtherReading(undefined);
    offerReencrypt(null);
    const request = { op, codePage: codePage(), text: source.value, target: target.value, password: bytes.password,
                      otherPassword: bytes.otherPassword };
    // The target box shows the first line appended.
    const reply = await working(request);
    await finish(reply, (reply) => {
      target.set(reply.text, undefined, reply.characters);
      target.showLine(reply.firstLine);
    });
    offerReencrypt(reply);
  });
}

// ---- the start-up self-test ----

// The core's known answers, checked when the page opens as the window and the tool check
// them when they start (the worker checks them before any command as well). A core that
// fails them touches no text: the four commands stay off, and the page says which
// algorithm failed, in the error box and on the status line.
let stopped = null;  // what the self-test said when it failed
function selfTested(reply) {
  const failure = reply.error !== undefined ? reply.error : reply.failure;
  if (!failure) return;
  stopped = failure;
  for (const button of buttons) button.disabled = true;
  setStatus("", [failure]);
  showError(failure);
}
const startUp = run({ op: "selfTest" }).then((reply) => {
  selfTested(reply);
  return reply;
});

$("Button1").addEventListener("click", () => wholeTextCommand("encryptWhole", memo.Memo1, memo.Memo2));
$("Button2").addEventListener("click", () => wholeTextCommand("decryptWhole", memo.Memo2, memo.Memo3));
$("Button3").addEventListener("click", () => lineCommand("encryptLines", memo.Memo1, memo.Memo2));
$("Button4").addEventListener("click", () => lineCommand("decryptLines", memo.Memo2, memo.Memo3));

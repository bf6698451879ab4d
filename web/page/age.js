// Age on the page: the choice of format for new whole-text encryptions, the key
// derivation's progress with its Cancel, and "Re-encrypt as age…" after an old-format
// decrypt, which puts Memo3's text as an age text into the cipher box in place of the
// old one. (The worker's side is worker_age.js; loaded after page.js.)
"use strict";

const kFormatKey = "memocrypt.format";
const kAgeExplainedKey = "memocrypt.ageExplained";

// ---- the format of new whole-text encryptions ----

function chosenFormat() {
  return $("Format").value;
}

(() => {
  const select = $("Format");
  try {
    if (localStorage.getItem(kFormatKey) === "age") select.value = "age";
  } catch (e) {
    // Storage may be switched off; the choice then lasts as long as the page.
  }
  let explained = false;
  select.addEventListener("change", () => {
    try {
      localStorage.setItem(kFormatKey, select.value);
      explained = explained || localStorage.getItem(kAgeExplainedKey) === "1";
      if (select.value === "age") localStorage.setItem(kAgeExplainedKey, "1");
    } catch (e) {}
    const chosen = say("FormatChosen", { format: select.selectedOptions[0].textContent });
    // The first pick of age says, once, why it is safer.
    if (select.value === "age" && !explained) setStatus(`${chosen}. ${say("AgeWhySafer")}`);
    else setStatus(chosen);
    if (select.value === "age") explained = true;
  });
  lockedControls.push(select);
})();

// ---- the key derivation's progress ----

// The status line shows how far the derivation is, in steps of a tenth so that a
// screen reader is not told every hundredth, and Cancel stays in reach beside it until
// the command ends.
let progressText = null;
function showProgress(fraction) {
  if (!busy) return;
  const text = say("DerivingKey", { percent: 10 * Math.floor(fraction * 10) });
  if (text !== progressText) setStatus((progressText = text));
  $("CancelWork").hidden = false;
}

$("CancelWork").addEventListener("click", () => {
  $("CancelWork").hidden = true;
  cancelWork();
});

// The lock's end hides Cancel again, whatever ended the command, and a progress the
// command's outcome did not replace (an error box said it) leaves the status line.
const unlockWatch = new MutationObserver(() => {
  if ($("Button1").disabled) return;
  $("CancelWork").hidden = true;
  if (progressText !== null && $("StatusSummary").textContent === progressText) setStatus("");
  progressText = null;
});
unlockWatch.observe($("Button1"), { attributes: true, attributeFilter: ["disabled"] });

// ---- Re-encrypt as age ----

// Whether the offer may take the password box's password as the new passphrase: after
// a whole-text decrypt, whose password stays in its box. A line decrypt's passphrase
// was wiped with its prompt, and nothing keeps it for later.
let samePasswordOffered = false;

// Offers "Re-encrypt as age…" after an old-format decrypt whose text passed its check
// (whole text when whole); null (or any other reply) takes the offer away.
function offerReencrypt(reply, whole = false) {
  const offered = reply !== null && reply.ok === true && reply.error === undefined && !reply.cancelled;
  $("ReencryptAction").hidden = !offered;
  samePasswordOffered = offered && whole;
}

const reencryptPrompt = {
  dialog: $("ReencryptDialog"),
  first: $("NewPassphrase"),
  again: $("NewPassphraseAgain"),
  same: $("UseSamePassword"),
  note: $("ReencryptNote"),

  // The new passphrase as UTF-8 bytes, or null when the user cancels.
  ask() {
    this.first.value = this.again.value = "";
    this.same.checked = false;
    this.same.disabled = !samePasswordOffered;
    this.sameChanged();
    clear(this.note);
    this.dialog.returnValue = "";
    return new Promise((resolve) => {
      this.dialog.addEventListener(
        "close",
        () => {
          let bytes = null;
          if (this.dialog.returnValue === "ok")
            bytes = CodePage.encode(this.same.checked ? $("Edt_Password").value : this.first.value, "UTF-8");
          this.first.value = this.again.value = "";
          resolve(bytes);
        },
        { once: true }
      );
      this.dialog.showModal();
      this.first.focus();
    });
  },

  sameChanged() {
    this.first.disabled = this.again.disabled = this.same.checked;
  },

  // OK closes the prompt only on a passphrase typed the same twice (or the same
  // password); otherwise the note says what is wrong and the prompt stays.
  confirm() {
    const passphrase = this.same.checked ? $("Edt_Password").value : this.first.value;
    if (!this.same.checked) {
      if (passphrase === "") return show(this.note, "NewPassphraseEmpty");
      if (passphrase !== this.again.value) return show(this.note, "AgePassphrasesDiffer");
    }
    try {
      CodePage.encode(passphrase, "UTF-8").fill(0);
    } catch (e) {
      if (!(e instanceof CodePage.Unrepresentable)) throw e;
      return show(this.note, "PassphraseNotInCodePage", { codepage: "UTF-8" });
    }
    this.dialog.close("ok");
  },
};
reencryptPrompt.same.addEventListener("change", () => reencryptPrompt.sameChanged());
// Off while any command runs, as the buttons are.
lockedControls.push($("ReencryptAction"));
for (const field of [reencryptPrompt.first, reencryptPrompt.again]) {
  field.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && !event.isComposing) {
      event.preventDefault();
      reencryptPrompt.confirm();
    }
  });
}
$("ReencryptOK").addEventListener("click", () => reencryptPrompt.confirm());
$("ReencryptCancel").addEventListener("click", () => reencryptPrompt.dialog.close(""));

$("ReencryptAction").addEventListener("click", () =>
  locked(async () => {
    const passphrase = await reencryptPrompt.ask();
    if (passphrase === null) return;
    const text = memo.Memo3.copied;
    const reply = await working({ op: "encryptWhole", format: "age", codePage: "UTF-8", text, password: passphrase,
                                  reencrypt: true });
    if (reply.cancelled || reply.error !== undefined) return finish(reply, () => {});
    offerReencrypt(null);
    offerOtherReading(undefined);
    // One edit of the cipher box, which its undo takes back, where the box keeps one.
    const undoable = !memo.Memo2.large && reply.text.length < kLargeText;
    memo.Memo2.replace(reply.text);
    memo.Memo2.showLine(0);
    // The core's report says the old text is one undo away; where the box keeps no undo,
    // the page says so instead.
    const args = { characters: ["CountCharacters", { n: CodePage.characters(text) }], box: ["CipherTextName"] };
    setStatus(undoable ? reply.status : say("ReencryptedAsAgeNoUndo", args), reply.warnings);
  })
);

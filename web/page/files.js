// Copy, Open and Save beside the boxes, and a file dropped on the plain or cipher box.
// A file's bytes become a box's text by the rule a decrypted text meets: text in the
// chosen code page, or it is refused with a message and no box changes. Save writes the
// box's text as the commands read it: in the code page, lines joined by CR LF, all of
// a decrypted text past a NUL. Nothing leaves the device: a save is a download.
"use strict";

const kSaveNames = { Memo1: "plain-text.txt", Memo2: "cipher-text.txt", Memo3: "decrypted-text.txt" };

const kBoxNames = { Memo1: "PlainTextName", Memo2: "CipherTextName", Memo3: "DecryptedTextName" };

// The note under a box, in the page's language.
function note(name, message, args = {}) {
  show($(name + "Note"), message, args);
}

async function copyBox(name) {
  try {
    await navigator.clipboard.writeText(memo[name].copied);
    note(name, "Copied", { characters: ["CountCharacters", { n: CodePage.characters(memo[name].copied) }] });
  } catch (e) {
    note(name, "ClipboardRefused");
  }
}

// Reads a file into a box, under the lock, so that no command reads the box meanwhile.
function openInto(name, file) {
  return locked(async () => {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const reply = await working({ op: "readFile", bytes, name: file.name, codePage: codePage() });
    if (reply.error !== undefined) {
      await showError(reply.error);
      return;
    }
    memo[name].replace(reply.text);
    memo[name].showLine(0);
    // A binary age file is held as its armor, which the note says.
    note(name, reply.armored ? "AgeFileArmored" : "FileLoaded", {
      file: file.name, characters: ["CountCharacters", { n: CodePage.characters(reply.text) }], box: [kBoxNames[name]] });
  });
}

function saveBox(name) {
  // A character the code page cannot hold stops the save with the message a command gives.
  const bytes = CodePage.encode(memo[name].copied.replace(/\n/g, "\r\n"), codePage());
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = kSaveNames[name];
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
  note(name, "Saved", { file: kSaveNames[name], bytes: ["CountBytes", { n: bytes.length }], codepage: codePage() });
}

let openTarget = null;  // the box the file picker opens into
$("OpenFile").addEventListener("change", () => {
  const file = $("OpenFile").files[0];
  $("OpenFile").value = "";
  if (file && openTarget) openInto(openTarget, file);
});

for (const button of document.querySelectorAll(".tools button")) {
  const name = button.dataset.box;
  button.addEventListener("click", () => {
    if (button.dataset.action === "copy") {
      copyBox(name);
    } else if (button.dataset.action === "open") {
      openTarget = name;
      $("OpenFile").click();
    } else {
      try {
        saveBox(name);
      } catch (e) {
        if (!(e instanceof CodePage.Unrepresentable)) throw e;
        showError(e.text(language()));
      }
    }
  });
}

// A file dropped on the plain or cipher box opens into it. The browser would otherwise
// open a file dropped anywhere in place of the page, and the boxes' texts would be lost.
const dropBoxes = { Box1: "Memo1", Box2: "Memo2" };
const hasFile = (event) => event.dataTransfer && Array.from(event.dataTransfer.types).includes("Files");

document.addEventListener("dragover", (event) => {
  if (!hasFile(event)) return;
  event.preventDefault();
  const box = event.target.closest && event.target.closest(".box");
  const accepts = box && box.id in dropBoxes && !busy;
  event.dataTransfer.dropEffect = accepts ? "copy" : "none";
  for (const id of Object.keys(dropBoxes)) $(id).classList.toggle("drop", accepts && box.id === id);
});
document.addEventListener("dragleave", (event) => {
  if (event.relatedTarget === null) for (const id of Object.keys(dropBoxes)) $(id).classList.remove("drop");
});
document.addEventListener("drop", (event) => {
  if (!hasFile(event)) return;
  event.preventDefault();
  for (const id of Object.keys(dropBoxes)) $(id).classList.remove("drop");
  const box = event.target.closest && event.target.closest(".box");
  if (!box || !(box.id in dropBoxes) || busy) return;
  // As the window: two files at once load neither, and the status line says so.
  const files = event.dataTransfer.files;
  if (files.length === 1) openInto(dropBoxes[box.id], files[0]);
  else setStatus("", [say("DropOneFile")]);
});

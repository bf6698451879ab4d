// A text box of the page: a textarea, and for very large texts a view that lays out
// only the rows on screen. The browser's textarea lays out its whole text on every
// change (a 13 MB cipher line costs seconds per keystroke), so a text past kLargeText
// characters is shown read-only, each line folded into rows of kFold characters as the
// window folds long lines; "Edit" puts it back into the textarea, and Copy beside the
// box takes the whole text. Reading the box gives the same text either way: lines
// separated by LF. A decrypted text is shown up to its first NUL, as in the window; a
// copy of the whole box takes all of it.
"use strict";

const kLargeText = 1 << 20;
const kFold = 512;

class Box {
  constructor(area) {
    this.area = area;
    this.text = null;  // the text while the large view shows it
    this.rows = null;  // start of each row in text; a negative entry continues its line
    this.built = false;
    this.full = null;  // the whole text when the box shows only its start
    // A paste that makes the text large goes straight to the large view.
    area.addEventListener("paste", (event) => this.paste(event));
    area.addEventListener("copy", (event) => this.copy(event));
    area.addEventListener("input", () => (this.full = null));
  }

  get value() {
    return this.text !== null ? this.text : this.area.value;
  }

  get large() {
    return this.text !== null;
  }

  // What a copy of the whole box takes.
  get copied() {
    return this.full !== null ? this.full : this.value;
  }

  // Replaces the text; a text that equals the box's changes nothing. full is the whole
  // text when text is only its start (cut at a NUL); characters, when known, is how many
  // characters text has.
  set(text, full, characters) {
    this.full = full === undefined ? null : full;
    if (text.length >= kLargeText) {
      this.showLarge(text, characters);
    } else {
      this.leaveLarge(false);
      if (this.area.value !== text) this.area.value = text;
    }
  }

  // Replaces the text as an edit of the user's: one undo brings the old text back (a
  // file opened or dropped on the wrong box takes nothing for good). The browser keeps
  // that undo step only in its textarea: a large text, or one replacing it, is set.
  replace(text) {
    if (this.large || text.length >= kLargeText) return this.set(text);
    this.full = null;
    if (this.area.value === text) return;
    this.area.focus();
    this.area.select();
    // insertText of nothing would not delete a selection in every browser.
    if (text === "" ? !document.execCommand("delete") : !document.execCommand("insertText", false, text))
      this.area.value = text;
  }

  // Shows line (from 0) at the top and puts the caret at its start; 0 shows the start.
  showLine(line) {
    if (this.large) {
      const top = (line === 0 ? 0 : this.rowOfLine(line)) * this.rowHeight;
      // Already there: the rows in sight are laid out, and laying them out again would
      // cost as much once more.
      if (this.scroller.scrollTop === top && this.scroller.scrollLeft === 0) return;
      this.scroller.scrollTop = top;
      this.scroller.scrollLeft = 0;
      this.render();
      return;
    }
    const text = this.area.value;
    let at = 0;
    for (let k = 0; k < line && at >= 0; ++k) at = text.indexOf("\n", at) + 1;
    at = Math.max(at, 0);
    this.area.setSelectionRange(at, at);
    const lineHeight = parseFloat(getComputedStyle(this.area).lineHeight) || 18;
    this.area.scrollTop = line * lineHeight;
    this.area.scrollLeft = 0;
  }

  // ---- the large view ----

  build() {
    if (this.built) return;
    this.built = true;
    const label = document.querySelector(`label[for="${this.area.id}"]`);
    this.view = document.createElement("div");
    this.view.className = "large";
    this.view.hidden = true;
    const bar = document.createElement("div");
    bar.className = "large-bar";
    this.note = document.createElement("span");
    this.note.setAttribute("aria-live", "polite");
    const edit = document.createElement("button");
    edit.type = "button";
    show(edit, "EditButton");
    edit.dataset.msgTitle = "EditLargeText";
    edit.title = say("EditLargeText");
    edit.addEventListener("click", () => this.leaveLarge(true));
    bar.append(this.note, edit);
    this.scroller = document.createElement("div");
    this.scroller.className = "large-rows";
    this.scroller.tabIndex = 0;
    this.scroller.setAttribute("role", "textbox");
    this.scroller.setAttribute("aria-readonly", "true");
    this.scroller.setAttribute("aria-multiline", "true");
    if (label) this.scroller.setAttribute("aria-labelledby", label.id || (label.id = this.area.id + "Label"));
    this.spacer = document.createElement("div");
    this.spacer.className = "large-spacer";
    this.scroller.append(this.spacer);
    this.scroller.addEventListener("scroll", () => this.render(), { passive: true });
    this.view.append(bar, this.scroller);
    this.area.after(this.view);
  }

  showLarge(text, characters = CodePage.characters(text)) {
    this.build();
    this.text = text;
    // Rows: each line folded into pieces of kFold characters.
    const rows = [];
    let start = 0;
    for (;;) {
      let end = text.indexOf("\n", start);
      if (end < 0) end = text.length;
      rows.push(start);
      for (let at = start + kFold; at < end; at += kFold) rows.push(-at);
      if (end >= text.length) break;
      start = end + 1;
    }
    this.rows = rows;
    show(this.note, "CountCharacters", { n: characters });
    this.area.hidden = true;
    this.view.hidden = false;
    this.rowHeight = parseFloat(getComputedStyle(this.scroller).lineHeight) || 18;
    this.spacer.style.height = `${rows.length * this.rowHeight}px`;
    this.spacer.replaceChildren();
    this.render();
  }

  leaveLarge(load) {
    if (!this.large) return;
    const text = this.text;
    this.text = null;
    this.rows = null;
    this.spacer.replaceChildren();
    this.view.hidden = true;
    this.area.hidden = false;
    this.area.value = load ? text : "";
    if (load) this.area.focus();
  }

  rowOfLine(line) {
    let seen = 0;
    for (let r = 0; r < this.rows.length; ++r) {
      if (this.rows[r] >= 0 && seen++ === line) return r;
    }
    return this.rows.length;
  }

  // Lays out the rows in sight (and a screen more on each side), nothing else.
  render() {
    if (!this.large) return;
    const first = Math.max(0, Math.floor(this.scroller.scrollTop / this.rowHeight) - 40);
    const last = Math.min(this.rows.length, first + Math.ceil(this.scroller.clientHeight / this.rowHeight) + 80);
    const pieces = [];
    for (let r = first; r < last; ++r) {
      const start = Math.abs(this.rows[r]);
      let end = r + 1 < this.rows.length ? Math.abs(this.rows[r + 1]) : this.text.length;
      if (r + 1 >= this.rows.length || this.rows[r + 1] >= 0) end = Math.min(end, this.lineEnd(start));
      const row = document.createElement("div");
      row.className = r + 1 < this.rows.length && this.rows[r + 1] < 0 ? "row folded" : "row";
      row.style.top = `${r * this.rowHeight}px`;
      row.textContent = this.text.slice(start, end);
      pieces.push(row);
    }
    this.spacer.replaceChildren(...pieces);
  }

  lineEnd(start) {
    const end = this.text.indexOf("\n", start);
    return end < 0 ? this.text.length : end;
  }

  // A copy of all the box's text takes the whole text, beyond a NUL too.
  copy(event) {
    const area = this.area;
    if (this.full === null || area.selectionStart !== 0 || area.selectionEnd !== area.value.length) return;
    event.preventDefault();
    event.clipboardData.setData("text/plain", this.full);
  }

  paste(event) {
    const pasted = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
    const area = this.area;
    if (area.value.length - (area.selectionEnd - area.selectionStart) + pasted.length < kLargeText) return;
    event.preventDefault();
    const text = area.value.slice(0, area.selectionStart) + pasted.replace(/\r\n?/g, "\n") +
                 area.value.slice(area.selectionEnd);
    this.set(text);
  }
}

// The code page of the boxes: the commands work on bytes in it, the boxes hold text.
// UTF-8 through the browser's own encoder; CP949 is decoded by the browser (its
// "euc-kr" is code page 949) and encoded through the table generated from glibc's
// iconv (CP949_SINGLE_END, CP949_EXTRA, CP949_CODES, loaded before this file).
"use strict";

const CodePage = (() => {
  const names = ["UTF-8", "CP949"];

  // A character the code page cannot hold: the command stops with this message, which
  // names a secret ("password", "passphrase") and never shows a character of it.
  const kSecretMessages = { password: "PasswordNotInCodePage", passphrase: "PassphraseNotInCodePage" };
  class Unrepresentable extends Messages.MessageError {
    constructor(codePoint, codePage, secret) {
      const args = secret ? { codepage: codePage } : { character: characterName(codePoint), codepage: codePage };
      super(secret ? kSecretMessages[secret] : "CharacterNotInCodePage", args);
      this.codePoint = codePoint;
    }
  }

  function characterName(codePoint) {
    const code = "U+" + codePoint.toString(16).toUpperCase().padStart(4, "0");
    // A lone surrogate has nothing to show.
    if (codePoint >= 0xd800 && codePoint <= 0xdfff) return code;
    return `\u201C${String.fromCodePoint(codePoint)}\u201D (${code})`;
  }

  // code point -> lead << 8 | trail, 0 where CP949 has no double-byte code.
  let cp949Index = null;
  function cp949() {
    if (cp949Index) return cp949Index;
    const raw = atob(CP949_CODES);
    const index = new Uint16Array(0x10000);
    for (let k = 0; k < raw.length / 2; ++k) {
      const codePoint = raw.charCodeAt(2 * k) | (raw.charCodeAt(2 * k + 1) << 8);
      if (codePoint) index[codePoint] = ((0x81 + Math.floor(k / 190)) << 8) | (0x41 + (k % 190));
    }
    for (const [codePoint, code] of CP949_EXTRA) index[codePoint] = code;
    cp949Index = index;
    return index;
  }

  function isHigh(unit) { return unit >= 0xd800 && unit <= 0xdbff; }
  function isLow(unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

  // The first unpaired surrogate of text, or -1. UTF-8 cannot hold one, and the
  // browser's encoder would silently put U+FFFD in its place.
  function loneSurrogate(text) {
    const match = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.exec(text);
    return match ? match[0].charCodeAt(0) : -1;
  }
  // Whether text has no unpaired surrogate: the browser's own check, far quicker than
  // the search, where it has one.
  const wellFormed = String.prototype.isWellFormed
    ? (text) => text.isWellFormed()
    : (text) => loneSurrogate(text) < 0;

  function encodeCp949(text, secret) {
    const index = cp949();
    const out = new Uint8Array(2 * text.length);
    let n = 0;
    for (let i = 0; i < text.length; ++i) {
      const unit = text.charCodeAt(i);
      if (unit < CP949_SINGLE_END) {
        out[n++] = unit;
        continue;
      }
      const code = index[unit];
      if (code === 0 || isHigh(unit) || isLow(unit)) {
        // CP949 holds no character beyond the first plane.
        const pair = isHigh(unit) && i + 1 < text.length && isLow(text.charCodeAt(i + 1));
        out.fill(0, 0, n);
        throw new Unrepresentable(pair ? text.codePointAt(i) : unit, "CP949", secret);
      }
      out[n++] = code >> 8;
      out[n++] = code & 0xff;
    }
    return out.subarray(0, n);
  }

  // The bytes of text in the code page. secret says which secret text is ("password",
  // "passphrase"), so that the message never shows a character of it.
  function encode(text, codePage, secret) {
    if (codePage === "CP949") return encodeCp949(text, secret);
    check(text, codePage, secret);
    return new TextEncoder().encode(text);
  }

  // Throws Unrepresentable when the code page cannot hold text, as encode would.
  function check(text, codePage, secret) {
    if (codePage === "CP949") encodeCp949(text, secret).fill(0);
    else if (!wellFormed(text)) throw new Unrepresentable(loneSurrogate(text), codePage, secret);
  }

  // The text of bytes in the code page; bytes that are no character of it (what a
  // wrong password gives) show as U+FFFD. Never fails. keepBom keeps a UTF-8 byte-order
  // mark at the start as U+FEFF, so that a file's text gives the file's bytes again.
  function decode(bytes, codePage, keepBom = false) {
    return decoder(codePage, keepBom).decode(bytes);
  }

  // The browser's decoder for the code page; "ASCII" for a cipher text, the quickest.
  function decoder(codePage, keepBom = false) {
    const label = { CP949: "euc-kr", ASCII: "latin1" }[codePage] || "utf-8";
    return new TextDecoder(label, { ignoreBOM: keepBom });
  }

  // How many bytes text takes in the code page, or -1 when it cannot be held.
  function byteLength(text, codePage) {
    try {
      const bytes = encode(text, codePage);
      const n = bytes.length;
      bytes.fill(0);
      return n;
    } catch (e) {
      if (e instanceof Unrepresentable) return -1;
      throw e;
    }
  }

  // Whether a character beyond the 16-bit range, two UTF-16 units, begins at i.
  function pairAt(text, i) {
    const c = text.charCodeAt(i);
    if (c < 0xd800 || c >= 0xdc00 || i + 1 >= text.length) return false;
    const next = text.charCodeAt(i + 1);
    return next >= 0xdc00 && next < 0xe000;
  }

  // Characters as the window counts them: code points, so an emoji is one, and a line
  // break one (the boxes hold LF where the window's text has CR LF).
  function characters(text) {
    let count = 0;
    for (let i = 0; i < text.length; ++i, ++count) {
      if (pairAt(text, i)) ++i;
    }
    return count;
  }

  return { names, encode, check, decode, decoder, byteLength, characters, pairAt, Unrepresentable };
})();

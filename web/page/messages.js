// The page's messages: the catalogue's table (MESSAGES, generated from messages/*.def and
// loaded before this file) and the formatter of messages/catalogue.cpp, rule for rule,
// so the page says what the window and the tool say, in English or Korean.
"use strict";

const Messages = (() => {
  const languages = ["en", "ko"];

  // "ko", "ko-KR", "ko_KR.UTF-8" are Korean, "en-GB" English; any other tag is none we
  // speak (undefined), as LanguageFromTag reads it.
  function fromTag(tag) {
    const language = String(tag).split(/[_\-.@]/)[0];
    return languages.includes(language) ? language : undefined;
  }

  // The first of the browser's languages that we speak; English when there is none.
  function preferred(tags) {
    for (const tag of tags || []) {
      const language = fromTag(tag);
      if (language !== undefined) return language;
    }
    return "en";
  }

  // "12,345", "-7": how messages write a number in both languages.
  function grouped(number) {
    const digits = String(Math.abs(Math.trunc(number)));
    let out = number < 0 ? "-" : "";
    for (let i = 0; i < digits.length; ++i) {
      if (i > 0 && (digits.length - i) % 3 === 0) out += ",";
      out += digits[i];
    }
    return out;
  }

  // The form for the language and the count: English takes the first form when n is a
  // number that is 1 or -1, the plural otherwise (when the message has one).
  function form(language, name, args) {
    const entry = MESSAGES[name];
    if (entry === undefined) throw new Error(name);  // a name the table lacks: a fault of the page
    const [english, plural, korean] = entry;
    if (language === "ko") return korean;
    if (plural === "") return english;
    const n = args.n;
    return typeof n === "number" && Math.abs(n) === 1 ? english : plural;
  }

  // The message in the language with its parameters filled in: a number with group
  // separators, a text as it is; a parameter that args lack stays as "{name}".
  function text(language, name, args = {}) {
    const shape = form(language, name, args);
    let out = "";
    let at = 0;
    while (at < shape.length) {
      const open = shape.indexOf("{", at);
      const close = open < 0 ? -1 : shape.indexOf("}", open);
      if (close < 0) {
        out += shape.slice(at);
        break;
      }
      out += shape.slice(at, open);
      const key = shape.slice(open + 1, close);
      const value = Object.hasOwn(args, key) ? args[key] : undefined;
      out += value === undefined ? shape.slice(open, close + 1) : typeof value === "number" ? grouped(value) : value;
      at = close + 1;
    }
    return out;
  }

  // An error whose text comes from the table: it keeps the message and its parameters,
  // so that whoever shows it shows it in the user's language (messages/messageerror.h).
  class MessageError extends Error {
    constructor(name, args = {}) {
      super(text("en", name, args));
      this.id = name;
      this.args = args;
    }

    text(language) {
      return text(language, this.id, this.args);
    }
  }

  // What the page shows for a caught error: a MessageError in the language, another
  // Error's own message, or the unexpected-error message for one that brings none.
  function errorText(error, language) {
    if (error instanceof MessageError) return error.text(language);
    const message = typeof error?.message === "string" ? error.message : "";
    return message || text(language, "UnexpectedError");
  }

  return { languages, fromTag, preferred, grouped, text, MessageError, errorText };
})();

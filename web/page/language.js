// The page's language: the Language select, which starts at the choice remembered or
// else at the first of the browser's languages that we speak, and the page's texts in
// it. An element shows a message through data-msg (its text), data-msg-aria-label and
// data-msg-title, with its parameters in msgArgs (or, written in the page, as JSON in
// data-msg-args); a change of language writes them all
// again at once and touches no box.
"use strict";

const kLanguageKey = "memocrypt.language";

function language() {
  return document.getElementById("Language").value;
}

// The message in the page's language. A parameter may itself be a message, [name,
// args] (a count, a box's name), which is written in the same language.
function say(name, args = {}) {
  const filled = {};
  for (const [key, value] of Object.entries(args)) filled[key] = Array.isArray(value) ? say(...value) : value;
  return Messages.text(language(), name, filled);
}

// Shows a message as element's text, kept in the language as it changes.
function show(element, name, args = {}) {
  element.dataset.msg = name;
  element.msgArgs = args;
  element.textContent = say(name, args);
}

// Empties element (a note that has nothing to say).
function clear(element) {
  delete element.dataset.msg;
  element.textContent = "";
}

function translate() {
  document.documentElement.lang = language();
  for (const element of document.querySelectorAll("[data-msg]")) {
    element.textContent = say(element.dataset.msg, element.msgArgs || JSON.parse(element.dataset.msgArgs || "{}"));
  }
  for (const element of document.querySelectorAll("[data-msg-aria-label]")) {
    element.setAttribute("aria-label", say(element.dataset.msgAriaLabel));
  }
  for (const element of document.querySelectorAll("[data-msg-title]")) {
    element.title = say(element.dataset.msgTitle);
  }
}

(() => {
  const select = document.getElementById("Language");
  let chosen = null;
  try {
    chosen = localStorage.getItem(kLanguageKey);
  } catch (e) {
    // Storage may be switched off; the choice then lasts as long as the page.
  }
  select.value = Messages.languages.includes(chosen)
    ? chosen
    : Messages.preferred(navigator.languages || [navigator.language]);
  translate();
  select.addEventListener("change", () => {
    try {
      localStorage.setItem(kLanguageKey, select.value);
    } catch (e) {}
    translate();
    // As the window says it; the last command's line, in the other language, goes.
    setStatus(say("LanguageChosen", { language: select.selectedOptions[0].textContent }));
  });
})();

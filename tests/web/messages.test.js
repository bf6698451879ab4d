// The page's message table and formatter (web/page/messages.js) against the catalogue's
// own rules: the cases of tests/messages/test_catalogue.cpp, and the table read from
// .def text with C's literals (concatenation, escapes).
// Run: node --test tests/web/messages.test.js (after scripts/web.sh)
"use strict";

const assert = require("node:assert");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const test = require("node:test");
const vm = require("node:vm");

const root = path.join(__dirname, "..", "..");
const tool = path.join(root, "web", "tools", "messages_table.py");

// The formatter over a table generated from the given .def files.
function load(defs) {
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "messages-")), "messages.js");
  execFileSync("/usr/bin/python3", [tool, out, ...defs]);
  const context = {};
  vm.createContext(context);
  const source = [out, path.join(root, "web", "page", "messages.js")].map((f) => fs.readFileSync(f, "utf8"));
  vm.runInContext(source.join("\n") + "\nthis.Messages = Messages; this.MESSAGES = MESSAGES;", context);
  return context;
}

const { Messages } = load(["common.def", "page.def"].map((name) => path.join(root, "messages", name)));

test("texts as the catalogue formats them", () => {
  // (language, message, parameters, text)
  const cases = [
    ["en", "CountLines", { n: 1 }, "1 line"],
    ["en", "CountLines", { n: -1 }, "-1 line"],
    ["en", "CountLines", { n: 0 }, "0 lines"],
    ["en", "CountCharacters", { n: 12345 }, "12,345 characters"],
    ["ko", "CountCharacters", { n: 1234567 }, "문자 1,234,567개"],
    ["ko", "CountLines", { n: 1 }, "1줄"],
    ["en", "CountBytes", { n: -1000 }, "-1,000 bytes"],
    ["en", "CountBytes", { n: 999 }, "999 bytes"],
    // A count given as a text is no number: the plural, and the text as it is.
    ["en", "CountLines", { n: "1" }, "1 lines"],
    ["en", "ReadAsCodePage", { codepage: "CP949" }, "Read as CP949"],
    ["ko", "ReadAsCodePage", { codepage: "CP949" }, "CP949로 읽기"],
    ["en", "ReadAsCodePage", {}, "Read as {codepage}"],
    ["en", "ReadAsCodePage", { codepage: "UTF-8", unused: "x" }, "Read as UTF-8"],
    ["en", "OutsideBase64", { n: 1, box: "Cipher text", read: '2 "A"s' },
     'Cipher text held 1 character outside Base64, read as 2 "A"s'],
    ["en", "CountReadAsA", { n: 1 }, '1 "A"'],
  ];
  for (const [language, name, args, expected] of cases) {
    assert.strictEqual(Messages.text(language, name, args), expected, `${language} ${name}`);
  }
});

test("errors speak the language they are shown in", () => {
  const error = new Messages.MessageError("ReadAsCodePage", { codepage: "UTF-8" });
  assert.strictEqual(error.message, "Read as UTF-8");
  assert.strictEqual(Messages.errorText(error, "ko"), "UTF-8로 읽기");
  assert.strictEqual(Messages.errorText(new Error("as it stands"), "ko"), "as it stands");
  assert.strictEqual(Messages.errorText(new Error(""), "ko"), Messages.text("ko", "UnexpectedError"));
  assert.strictEqual(Messages.errorText(42, "en"), Messages.text("en", "UnexpectedError"));
});

test("the browser's first language that we speak", () => {
  // (navigator.languages, chosen)
  const cases = [
    [["ko-KR", "en-US"], "ko"],
    [["de-DE", "ko"], "ko"],
    [["en-GB", "ko"], "en"],
    [["fr", "de"], "en"],
    [[], "en"],
    [["kok"], "en"],
  ];
  for (const [tags, expected] of cases) assert.strictEqual(Messages.preferred(tags), expected, tags.join());
});

test("the table reads C literals: concatenated, escaped, in UTF-8", () => {
  const def = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "def-")), "test.def");
  fs.writeFileSync(def, [
    "// a comment with MESSAGE(Not, \"an\", \"\", \"entry\")",
    'MESSAGE(Joined, "one, " "two\\n"',
    '        "three \\"quoted\\" \\\\ \\x41\\101", "",  /* between */ "하나 " "둘")',
    'MESSAGE(Counted, "{n} item", "{n} items", "{n}개")',
  ].join("\n"));
  const { MESSAGES } = load([def]);
  assert.deepStrictEqual(Object.keys(MESSAGES), ["Joined", "Counted"]);
  assert.deepStrictEqual(Array.from(MESSAGES.Joined), ['one, two\nthree "quoted" \\ AA', "", "하나 둘"]);
  assert.deepStrictEqual(Array.from(MESSAGES.Counted), ["{n} item", "{n} items", "{n}개"]);
});

#!/usr/bin/env python3
"""The age format against the real peer, Debian's age: it decrypts what memocrypt
writes and memocrypt decrypts what `age -p` writes, armored and binary, at the sizes
around a chunk, in ASCII and in Hangul. age reads a passphrase only from a terminal, so
it runs under a pseudo-terminal here.

Usage: test_age_peer.py AGE_DRIVER [AGE]"""
import base64
import concurrent.futures
import os
import pty
import random
import subprocess
import sys
import tempfile
import unittest

DRIVER = sys.argv[1] if len(sys.argv) > 1 else None
AGE = sys.argv[2] if len(sys.argv) > 2 else "/usr/bin/age"
CHUNK = 64 * 1024
SIZES = [0, 1, CHUNK - 1, CHUNK, CHUNK + 1, 2 * CHUNK, 3 * 1024 * 1024]


def text_of(size, hangul):
    """size bytes of text: ASCII, or Hangul syllables in UTF-8 (3 bytes each) cut to size."""
    rng = random.Random(size * 2 + hangul)
    if hangul:
        chars = "".join(chr(rng.randrange(0xAC00, 0xD7A4)) for _ in range(size // 3 + 1))
        data = chars.encode("utf-8")
    else:
        data = bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz \n") for _ in range(size))
    return data[:size]


def run_age(args, passphrases):
    """Runs age on a pseudo-terminal of its own (setsid -c makes it the controlling
    terminal, which age opens for the passphrase), answering each prompt in turn.
    Returns (exit status, what it wrote to the terminal)."""
    master, slave = pty.openpty()
    child = subprocess.Popen(["setsid", "-c", AGE] + args, stdin=slave, stdout=slave, stderr=slave)
    os.close(slave)
    seen = b""
    answered = 0
    while True:
        try:
            data = os.read(master, 4096)
        except OSError:  # the terminal closes with the child
            break
        if not data:
            break
        seen += data
        while answered < len(passphrases) and seen.lower().count(b"passphrase") > answered:
            os.write(master, passphrases[answered].encode("utf-8") + b"\n")
            answered += 1
    os.close(master)
    return child.wait(), seen.decode("utf-8", "replace")


def read_file(path):
    """What age wrote; it makes no file for an empty text."""
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        return f.read()


def header_of(armored):
    """The header lines of an armored text, before the MAC line."""
    body = b"".join(armored.split(b"\n")[1:-2])
    return base64.b64decode(body).split(b"\n---")[0]


def run_driver(args, data, passphrase):
    env = dict(os.environ, MEMOCRYPT_AGE_PASSPHRASE=passphrase)
    return subprocess.run([DRIVER] + args, input=data, capture_output=True, env=env)


class AgePeer(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.pool = concurrent.futures.ThreadPoolExecutor(max_workers=4)

    def tearDown(self):
        self.pool.shutdown()
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def cases(self):
        """Every size in both forms, ASCII and Hangul in turn; passphrases of both kinds."""
        for i, size in enumerate(SIZES):
            for armored in (True, False):
                hangul = (i + armored) % 2 == 1
                passphrase = "비밀 암호 문구 " + str(size) if hangul else "correct horse " + str(size)
                yield size, armored, hangul, passphrase

    def test_age_decrypts_what_memocrypt_writes(self):
        def one(case):
            size, armored, hangul, passphrase = case
            plain = text_of(size, hangul)
            name = self.path(f"ours-{size}-{armored}")
            made = run_driver(["encrypt", "--work-factor", "10"] + ([] if armored else ["--binary"]), plain,
                              passphrase)
            self.assertEqual(made.returncode, 0, made.stderr)
            self.assertEqual(made.stdout.startswith(b"-----BEGIN AGE ENCRYPTED FILE-----\n"), armored)
            with open(name + ".age", "wb") as f:
                f.write(made.stdout)
            status, seen = run_age(["-d", "-o", name + ".txt", name + ".age"], [passphrase])
            self.assertEqual(status, 0, seen)
            self.assertEqual(read_file(name + ".txt"), plain, (size, armored))
        list(self.pool.map(one, self.cases()))

    def test_age_reads_the_default_work_factor_and_refuses_a_wrong_passphrase(self):
        made = run_driver(["encrypt"], "가".encode("utf-8"), "기본 작업 계수")
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertIn(b"\n-> scrypt ", header_of(made.stdout))
        self.assertTrue(header_of(made.stdout).split(b"\n")[1].endswith(b" 18"))
        with open(self.path("default.age"), "wb") as f:
            f.write(made.stdout)
        status, seen = run_age(["-d", "-o", self.path("default.txt"), self.path("default.age")], ["기본 작업 계수"])
        self.assertEqual(status, 0, seen)
        self.assertEqual(read_file(self.path("default.txt")), "가".encode("utf-8"))
        status, seen = run_age(["-d", "-o", self.path("wrong.txt"), self.path("default.age")], ["기본 작업"])
        self.assertNotEqual(status, 0, seen)

    def test_memocrypt_decrypts_what_age_writes(self):
        def one(case):
            size, armored, hangul, passphrase = case
            plain = text_of(size, hangul)
            name = self.path(f"peer-{size}-{armored}")
            with open(name + ".txt", "wb") as f:
                f.write(plain)
            status, seen = run_age(["-p"] + (["-a"] if armored else []) + ["-o", name + ".age", name + ".txt"],
                                   [passphrase, passphrase])
            self.assertEqual(status, 0, seen)
            with open(name + ".age", "rb") as f:
                text = f.read()
            read = run_driver(["decrypt"], text, passphrase)
            self.assertEqual(read.returncode, 0, read.stderr)
            self.assertEqual(read.stdout, plain, (size, armored))
            if size == 1:
                wrong = run_driver(["decrypt"], text, passphrase + "!")
                self.assertEqual((wrong.returncode, wrong.stdout), (1, b""))
                self.assertIn(b"Wrong passphrase", wrong.stderr)
        list(self.pool.map(one, self.cases()))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)

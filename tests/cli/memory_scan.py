# Run by gdb (-batch -x this file --args PROGRAM ARGS...): runs the program to its
# exit, then counts each pattern in every writable mapping of the stopped process.
# MEMSCAN_PATTERNS names a file of hex patterns, one a line; MEMSCAN_STDIN and
# MEMSCAN_STDOUT name the files for standard input and output. Prints one line:
# "MEMSCAN <count> <count> ...", in the order of the patterns. With MEMSCAN_VERBOSE
# set, also one line per hit with its address and mapping, to find where it lies.
import os

import gdb

patterns = [bytes.fromhex(line) for line in open(os.environ["MEMSCAN_PATTERNS"]) if line.strip()]
stdin = os.environ.get("MEMSCAN_STDIN", "/dev/null")
stdout = os.environ.get("MEMSCAN_STDOUT", "/dev/null")
for name in ("MEMSCAN_PATTERNS", "MEMSCAN_STDIN", "MEMSCAN_STDOUT", "MEMSCAN_VERBOSE"):
    gdb.execute("unset environment " + name)

gdb.execute("set pagination off")
gdb.execute("set debuginfod enabled off")
gdb.execute("set confirm off")
gdb.execute("set startup-with-shell on")
gdb.execute("set breakpoint pending on")
gdb.execute("break -qualified exit")
gdb.execute("break -qualified _exit")
# The arguments from --args, shown as: ... started is "ARGS".
shown = gdb.execute("show args", to_string=True)
args = shown[shown.index('"') + 1:shown.rindex('"')]
gdb.execute("run %s < '%s' > '%s'" % (args, stdin, stdout), to_string=True)

inferior = gdb.selected_inferior()
if not inferior.pid:
    print("MEMSCAN-ERROR the program ended before exit")
else:
    counts = [0] * len(patterns)
    with open("/proc/%d/maps" % inferior.pid) as maps:
        for line in maps:
            fields = line.split()
            if "w" not in fields[1]:
                continue
            start, end = (int(x, 16) for x in fields[0].split("-"))
            try:
                memory = inferior.read_memory(start, end - start).tobytes()
            except gdb.MemoryError:
                continue
            for i, pattern in enumerate(patterns):
                counts[i] += memory.count(pattern)
                if os.environ.get("MEMSCAN_VERBOSE"):
                    at = memory.find(pattern)
                    while at >= 0:
                        print("hit %d at %#x in %s" % (i, start + at, line.strip()))
                        at = memory.find(pattern, at + 1)
    print("MEMSCAN " + " ".join(str(c) for c in counts))
    gdb.execute("kill")

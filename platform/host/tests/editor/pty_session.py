"""Runs a program on a pseudo-terminal as a user at a keyboard would, and prints the screen.

usage: pty_session.py PROGRAM [ARG...] --steps WAIT_FOR KEYS [WAIT_FOR KEYS...]

Each step waits until the screen shows WAIT_FOR (after the previous step's) and then types KEYS,
in which \\r is Enter, \\t Tab, \\e Esc, \\c Ctrl-C, \\d Ctrl-D, \\u the Up arrow and \\\\ a
backslash. KEYS starting with \\g are typed only once the file named by $PTY_SESSION_GATE exists
(another program's turn comes first). The
screen is kept by a small terminal model (carriage return, line feed, backspace, cursor movement,
erase and delete, wide characters), so the transcript is what the user saw, not the raw bytes.
It ends with "EXIT status"; exit status 3 when a step waits in vain.
"""
import os
import pty
import re
import select
import struct
import sys
import time
import unicodedata

STEP_TIMEOUT_S = 15
SETTLE_S = 0.15
COLUMNS = 120


class Screen:
    def __init__(self):
        self.lines = [[]]
        self.row = 0
        self.col = 0
        self.pending = ""

    def _line(self):
        while len(self.lines) <= self.row:
            self.lines.append([])
        line = self.lines[self.row]
        while len(line) < self.col:
            line.append(" ")
        return line

    def _put(self, ch):
        width = 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1
        if self.col + width > COLUMNS:
            self.row += 1
            self.col = 0
        line = self._line()
        cells = [ch] + [""] * (width - 1)
        line[self.col:self.col + width] = cells
        self.col += width

    def feed(self, text):
        text = self.pending + text
        self.pending = ""
        i = 0
        while i < len(text):
            ch = text[i]
            if ch == "\x1b":
                m = re.compile(r"\x1b\[([0-9;?]*)([A-Za-z@])").match(text, i)
                if not m:
                    if len(text) - i < 8:   # an escape cut by the read: finish it next time
                        self.pending = text[i:]
                        return
                    i += 1
                    continue
                n = int(m.group(1)) if m.group(1).isdigit() else 1
                op = m.group(2)
                line = self._line()
                if op == "C":
                    self.col += n
                elif op == "D":
                    self.col = max(0, self.col - n)
                elif op == "K":
                    del line[self.col:]
                elif op == "P":
                    del line[self.col:self.col + n]
                elif op == "@":
                    line[self.col:self.col] = [" "] * n
                elif op == "A":
                    self.row = max(0, self.row - n)
                elif op == "B":
                    self.row += n
                i = m.end()
                continue
            if ch == "\r":
                self.col = 0
            elif ch == "\n":
                self.row += 1
            elif ch == "\b":
                self.col = max(0, self.col - 1)
            elif ch == "\x07":
                pass
            elif ch >= " ":
                self._put(ch)
            i += 1

    def text(self, strip=False):
        return "\n".join("".join(line).rstrip() if strip else "".join(line) for line in self.lines)


KEYS = {"r": "\r", "t": "\t", "e": "\x1b", "c": "\x03", "d": "\x04", "u": "\x1b[A", "\\": "\\"}


def keys_of(text):
    return re.sub(r"\\(.)", lambda m: KEYS.get(m.group(1), m.group(0)), text)


def main():
    at = sys.argv.index("--steps")
    argv = sys.argv[1:at]
    rest = sys.argv[at + 1:]
    steps = [(rest[i], keys_of(rest[i + 1])) for i in range(0, len(rest) - 1, 2)]
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(argv[0], argv)
    import fcntl
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 40, COLUMNS, 0, 0))
    screen = Screen()
    decoder = __import__("codecs").getincrementaldecoder("utf-8")("replace")
    seen = 0   # the screen text up to here belongs to earlier steps

    def read_for(seconds):
        end = time.time() + seconds
        while True:
            left = end - time.time()
            if left <= 0:
                return True
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                return True
            try:
                data = os.read(fd, 4096)
            except OSError:
                return False
            if not data:
                return False
            screen.feed(decoder.decode(data))
            return True

    for wait_for, keys in steps:
        deadline = time.time() + STEP_TIMEOUT_S
        while wait_for not in screen.text()[seen:]:
            if time.time() > deadline or not read_for(0.1):
                if wait_for in screen.text()[seen:]:
                    break
                print(screen.text(strip=True))
                print("TIMEOUT waiting for %r" % wait_for)
                os.kill(pid, 9)
                os.waitpid(pid, 0)
                sys.exit(3)
        seen = screen.text().index(wait_for, seen) + len(wait_for)
        # A prompt is printed before the line editor takes the terminal: give it that moment, as
        # a person's reaction does, so the keys meet the editor and not the terminal's own echo.
        read_for(SETTLE_S)
        if keys.startswith("\\g"):
            keys = keys[2:]
            gate = os.environ.get("PTY_SESSION_GATE", "")
            end = time.time() + STEP_TIMEOUT_S
            while gate and not os.path.exists(gate) and time.time() < end:
                read_for(0.1)
        os.write(fd, keys.encode("utf-8"))
    # Let the program finish what the last keys asked for.
    status = None
    end = time.time() + STEP_TIMEOUT_S
    while status is None and time.time() < end:
        if not read_for(0.2):
            time.sleep(0.05)
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            status = os.waitstatus_to_exitcode(code)
    if status is None:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        status = -9
    while read_for(0.05):
        pass
    print(screen.text(strip=True))
    print("EXIT %d" % status)


if __name__ == "__main__":
    main()

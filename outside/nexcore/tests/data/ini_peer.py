"""Reads an INI file with Python's configparser and prints every key it holds, one line each:
SECTION<TAB>KEY<TAB>VALUE in UTF-8. The file is decoded as UTF-8 (byte-order mark allowed), else
as GBK. A section name is printed as its '/'-separated parts with blanks trimmed and empty parts
dropped, so "[ a / b ]" and "[a/b]" print alike. Duplicate sections are merged and the last of
duplicate keys counts (strict=False); keys keep their letter case; only '=' separates a key from
its value. usage: ini_peer.py FILE.ini"""
import configparser
import sys

BLANKS = " \t\r\n\u3000\ufeff"

raw = open(sys.argv[1], "rb").read()
try:
    text = raw.decode("utf-8-sig")
except UnicodeDecodeError:
    text = raw.decode("gbk")

parser = configparser.ConfigParser(strict=False, delimiters=("=",), interpolation=None,
                                   default_section="\0no default section")
parser.optionxform = str
parser.read_string(text)

out = []
for section in parser.sections():
    path = "/".join(p.strip(BLANKS) for p in section.split("/") if p.strip(BLANKS))
    for key, value in parser.items(section, raw=True):
        out.append(f"{path}\t{key}\t{value}\n")
sys.stdout.buffer.write("".join(out).encode("utf-8"))

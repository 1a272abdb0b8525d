#!/usr/bin/python3
"""A client of tabhost: opens a SQLite file through the service, runs a query with GetSelData
method 3 (a value table with headings) and prints the text it hands back. All calls go through one
bus connection, so they share the service's connection map.
usage: /usr/bin/python3 samples/tabhost_client.py FILE.db [SQL]"""
import sys

import dbus


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    key = "Driver=SQLite3;Database=" + sys.argv[1]
    sql = sys.argv[2] if len(sys.argv) > 2 else "SELECT name, type FROM sqlite_master ORDER BY name"
    tab = dbus.Interface(dbus.SessionBus().get_object("RIDODAVezod.Avoredaredi", "/RIDODAVezod/Avoredaredi"),
                         "RIDODAVezod.Avoredaredi.IZAFDADUriru")
    if tab.InitADOServer(key) != 1:
        print("tabhost could not open " + sys.argv[1] + " (its reasons are on the service's standard error)",
              file=sys.stderr)
        return 1
    rows, text = tab.GetSelData(key, sql, "", dbus.Int16(3), dbus.Int16(1))
    tab.Colse(key)
    if rows < 0:
        print("the query failed", file=sys.stderr)
        return 1
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

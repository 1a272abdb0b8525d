# Prints the records of a dBASE table as dbfread reads them (GBK text), one JSON object:
# {"fields": [names], "records": [[values]], "deleted": count}. Used by the table tests.
import datetime
import decimal
import json
import sys

from dbfread import DBF


def plain(v):
    if isinstance(v, (datetime.date, datetime.datetime)):
        return v.isoformat()
    if isinstance(v, decimal.Decimal):
        return str(v)
    if isinstance(v, bytes):
        return v.decode("gbk")
    return v


table = DBF(sys.argv[1], encoding="gbk", char_decode_errors="strict", load=True)
print(json.dumps({"fields": table.field_names,
                  "records": [[plain(v) for v in r.values()] for r in table.records],
                  "deleted": len(table.deleted)}, ensure_ascii=False))

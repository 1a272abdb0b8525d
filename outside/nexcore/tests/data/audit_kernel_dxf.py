"""Loads a DXF with ezdxf's strict reader and audits it; prints the findings and the count of each
entity kind in model space. Exits 1 on any audit error or fix. usage: audit_kernel_dxf.py FILE.dxf"""
import collections
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for entry in auditor.errors:
    print("error:", entry.message)
for entry in auditor.fixes:
    print("fix:", entry.message)
kinds = collections.Counter(e.dxftype() for e in doc.modelspace())
print("kinds:", " ".join(f"{k}={n}" for k, n in sorted(kinds.items())))
sys.exit(1 if auditor.errors or auditor.fixes else 0)

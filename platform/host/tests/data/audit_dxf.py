"""Loads a DXF with ezdxf's strict reader and audits it. Prints the findings and the entity kinds
of model space; exits 1 on any audit error or fix. usage: audit_dxf.py FILE.dxf"""
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for entry in auditor.errors:
    print("error:", entry.message)
for entry in auditor.fixes:
    print("fix:", entry.message)
print("kinds:", " ".join(sorted({e.dxftype() for e in doc.modelspace()})))
sys.exit(1 if auditor.errors or auditor.fixes else 0)

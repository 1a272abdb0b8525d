"""Reads the ACIS bodies of every REGION with ezdxf's ACIS reader and prints, per region, its
faces and loops. usage: region_faces.py FILE.dxf"""
import sys

import ezdxf
from ezdxf.acis import api as acis

doc = ezdxf.readfile(sys.argv[1])
for region in doc.modelspace().query("REGION"):
    for body in acis.load_dxf(region):
        faces = [f for lump in body.lumps() for shell in lump.shells() for f in shell.faces()]
        loops = sum(len(f.loops()) for f in faces)
        print(f"REGION faces={len(faces)} loops={loops}")

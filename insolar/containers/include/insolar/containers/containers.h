#pragma once
// insolar's container templates: the kernel's tables, lists and pointer lists. The instances for
// insolar's own element types are declared here as their subsystems arrive.
#include "nexcore/tarray.h"
#include "nexcore/tdptrlist.h"
#include "nexcore/tdualptrlist.h"
#include "nexcore/tlist.h"
#include "nexcore/tpdlist.h"
#include "nexcore/tsptable.h"
#include "nexcore/tsqptable.h"
#include "nexcore/tsqtable.h"
#include "nexcore/ttable.h"

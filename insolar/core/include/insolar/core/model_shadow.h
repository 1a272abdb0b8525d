#pragma once
// Shadows of whole analysis models: the day cache of a subject model's shadows per test height
// and period, the rows of the subject-object shading table, and (as members of TSunBuildingEx,
// defined in model_shadow.cpp) shadow ranges, plan regions and the two shading tests.
#include "insolar/core/shadow_period.h"
#include "insolar/core/sun_model.h"

#include "nexcore/tdptrlist.h"
#include "nexcore/wcstring.h"

class TDbSheet;

/// The shadow outlines of a subject model at one time step, each at elevation 0.
class TShadowOneTime {
public:
    TDPtrList<QVGePoly2D> Outlines{1};
};

/// One cached day of a subject model at one test height: one entry per time step, in step order.
/// Made complete by the first time-step test with its key, then only read.
class TShadowOneDay {
public:
    double Height = 0;
    TDPtrList<TShadowOneTime> Times{1};
    /// The place and period the entries were computed for (Height repeated in it).
    TShadowPeriod Period;

    /// 0 when |Height - *key| < VskGeLib::_DIST_SNAP, 1 when Height is greater, else -1.
    static int CompareHeight(TShadowOneDay* day, double* key);
};

/// One row of the subject-object shading table: an object model and the subject models that may
/// shade it, with optional floor and window limits (0: none).
class TObjectSubjectRel {
public:
    TWCString ObjectName{256};
    TWCStringList Subjects;
    int FloorLimit = 0;
    int WindowLimit = 0;

    /// Label order of the row's object name and `label` (row lists searched by name).
    static int CompareLabel(TObjectSubjectRel* row, const wchar_t* label);
};

/// Fills `row` from row `r` of the shading table: column 0 the object name, column 1 the subject
/// names separated by ",", ";", "，", "；" or tabs, columns 2 and 3 (when present) the floor and
/// window limits. 0 when the table has fewer than 2 columns or no row `r`; else 1.
int ReadShadingTableRow(TObjectSubjectRel& row, const TDbSheet& table, int r);

/// Makes owning lists of TShadowOneDay able to delete their entries; called before a day is put
/// into a model (the shading tests do it themselves).
void RegisterShadowDayDeleter();

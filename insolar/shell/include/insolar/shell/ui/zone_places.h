#pragma once
// The table of places read from zone.dbf, as the place picker and the place database editor keep it.
#include "insolar/shell/sun_settings.h"
#include "nexcore/tsqtable.h"

// Place tables can be sorted (the table template asks every item type for an order): by province,
// then by city.
bool operator<(const CZoneRecord& a, const CZoneRecord& b);
bool operator>(const CZoneRecord& a, const CZoneRecord& b);

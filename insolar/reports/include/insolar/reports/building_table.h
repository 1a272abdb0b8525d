#pragma once
// The building table TBuildingTable: the proposed buildings inside the site, the existing subject
// buildings outside it and the object buildings in the shadow range, as up to three building
// lists side by side in model space, with base elevations and the object buildings' shading
// buildings on request.

/// The command: its options dialog, up to three building selections (and an optional relation
/// table to copy the shading buildings from), then the tables from a picked point. A cancel at
/// any prompt ends it before any table is made.
void TBuildingTable();

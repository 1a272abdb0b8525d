#pragma once
// The subject-object shading table TSubObjTbl: for every selected object building, the selected
// subject buildings that can shade it during the analysis period, written into model space as
// the table "主客体遮挡关系表" that the approval tables and reports read back.

/// The command: selects the object and the subject buildings, asks the analysis parameters and
/// the table point, decides every pair and writes the table; with advanced shading analysis
/// configured it offers a check drawing of the plan and range regions. A break writes nothing.
void TSubObjTbl();

#pragma once
// Entities as DXF group lists (the host's "entget" family): what selection filters and kernel
// code that reads and changes entity groups work with. Lists are result-buffer chains the caller
// frees with acutRelRb; entities are named by ads_name (see acdbGetAdsName).
#include "platform/host/resbuf.h"

/// The groups of an entity: -1 its name, 0 its DXF type, 330 owner, 5 handle, then its DXF
/// groups in file order (points as one 3D value, references as names). Null when the name is
/// not an entity or it is erased.
resbuf* acdbEntGet(const ads_name ent);
/// As acdbEntGet, followed by -3 and the extended data of the applications listed in `apps`
/// (RTSTR items; "*" for all).
resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps);
namespace platform::host {
/// The first group `code` of the list acdbEntGetX(ent, "*") gives, as a one-item list the caller
/// frees with acutRelRb; null when the list has none, or `ent` names no entity or an erased one.
/// For the groups an entity files itself only the tags that decide that group are made, not the
/// whole list.
resbuf* entity_group(const ads_name ent, int code);
}  // namespace platform::host
/// Changes the entity named by the list's -1 group to the list's groups (a full list as
/// acdbEntGet gives it, with some values changed); extended data after -3 replaces that of its
/// applications. RTNORM, or RTERROR for an unknown or erased entity, a kept-as-read entity, or
/// values the entity refuses.
int acdbEntMod(const resbuf* ent);
/// The entity after `ent` in drawing order, stepping into attributes and vertices (after the
/// last of them comes the entity after their owner); with a zero name the first entity of model
/// space. RTNORM, or RTERROR at the end.
int acdbEntNext(const ads_name ent, ads_name result);
/// The last main entity of model space. RTNORM, or RTERROR when model space is empty.
int acdbEntLast(ads_name result);
/// Erases the entity, or brings an erased one back. RTNORM or RTERROR.
int acdbEntDel(const ads_name ent);
/// Redraw request: nothing to do in a headless host. RTNORM for a valid entity.
int acdbEntUpd(const ads_name ent);

#pragma once
// The render module stand-in (librender_module.so): what it keeps in the drawing and the error
// codes its entry point answers. cadhost loads it as "render_module", or when a client asks for the
// original host's "acRender.arx"; it registers the service "RENDER_SERVICES" and exports
// avApiEntryPoint (platform/host/render_api.h).
//
// Drawing records, all readable by any DXF program:
// - Every render material is a reference of the block "RM_SDB" in model space (the block, empty,
//   is made on first use). Its extended data "AVE_MATERIAL" holds:
//     1000 material name, 1000 kind word ("STANDARD", "WOOD", "GRANITE", "MARBLE"),
//     then the definition's elements in the order of the definition list:
//     1010 colour, 1040 real, 1070 short, 1000 text, a nested list (a map) between 1002 "{" and
//     1002 "}", and an element left unset as an empty pair 1002 "{" 1002 "}".
//   Its attributes repeat the material for people: "NAME", "KIND" and one per parameter (tags such
//   as "DIFFUSE", "SPECULAR_VALUE", "BUMP_MAP"), invisible. The extended data is what is read.
// - An entity with a material attached by selection carries "AVE_FINISH": 1005 the handle of the
//   material's RM_SDB reference.
// - Attachments by layer and by colour live in the named object dictionary under
//   "RM_ATTACHMENTS": a dictionary whose extended data "RM_ATTACHMENTS" holds pairs
//     1000 "LAYER", 1000 layer name, 1005 handle   and   1000 "COLOR", 1070 colour, 1005 handle.
// - The global material "*GLOBAL*" ("*全局*") always exists; it has no reference. What has no
//   material attached shows it.
//
// Requests of operation 0 by their key (first element):
//   ("N" name kind elements...) defines, ("M" name kind elements...) redefines (set elements replace
//   the stored ones; a different kind replaces them all), ("C" old new) renames, ("L") lists the
//   names ("*GLOBAL*" first), ("L" name) and ("R" name) read one back (an element passed over: the
//   name; the kind word; the kind's elements up to the bump map, none left unset: a WOOD reading
//   gives W2 twice), ("A" name target) attaches, ("D" target) detaches, where the target is a
//   selection set, a layer name or a colour (detaching colour 256 drops every colour attachment).
// Operation 3, material libraries. A library file is a DXF drawing whose model space holds RM_SDB
// references as above, so ezdxf and any CAD program open it; no other format is read (an .mli file
// is refused as foreign). Keys: ("I" name file) copies the library's material into the drawing
// (replacing one of that name), ("E" name file) writes the drawing's material into the library
// (replacing one of that name; the file is made when missing and written through a temporary
// file and a rename), ("D" name) deletes a material from the drawing with its AVE_FINISH and layer
// or colour attachments, ("L" [file]) lists a library's materials (the current one without a
// file), ("N") answers the current library's path ("" when none), ("S" file) makes a library
// current, ("R" old new) renames a material in the current library, ("C") clears the current
// library. A refused request changes neither the drawing nor the file.
//
// Operation 7, render preferences, kept in the drawing as extended data "RM_PREFERENCES" (pairs of
// 1000 key and 1040 value) of a dictionary "RM_PREFERENCES" in the named object dictionary, so they
// survive a DXF round trip. ("ACMAP" word), ("DEST" word), ("ICON" real), ("STYPE" word),
// ("SELECT" "ASK"|"ALL"), ("SMOOTH" real), ("SUBSAMPLE" short), ("TOGGLE" word "ON"|"OFF") and
// ("ROPT" render-type options...) set them; ("LIST" "global"|"arender"|"ascan"|"aray") answers
// them after an element of type -3, at fixed places (render type, destination, toggles, ACMAP,
// icon scale, smoothing angle, subsample; or the render type's options).
//
// Operation 20 answers (colour, material name) for an entity name, a colour or a layer name; 17
// answers the text of one of the codes below; 19 begins a series and changes nothing.

namespace render_module {

enum ErrorCode {
    kNoDrawing = 100,          // no drawing is open
    kMalformedRequest = 101,   // the request list does not have the form of its key
    kUnknownMaterial = 102,    // no material of that name in the drawing
    kDuplicateMaterial = 103,  // a material of that name exists already
    kUnknownKey = 104,         // a key this module does not know
    kBadSelection = 105,       // a selection set or entity that does not exist
    kUnknownLayer = 106,       // no layer of that name
    kNotSupported = 107,       // a request this stand-in does not answer
    kUnknownOperation = 108,   // an operation this module does not answer
    kGlobalMaterial = 109,     // the global material cannot be defined or renamed
    kWriteFailed = 110,        // the drawing could not be changed
    kNoCurrentLibrary = 111,   // no current material library is set
    kNoSuchFile = 112,         // the library file does not exist or cannot be read
    kForeignLibrary = 113,     // the file is not a library of this module (an .mli, say)
    kDamagedLibrary = 114,     // the library file cannot be read as a DXF drawing
};

}  // namespace render_module

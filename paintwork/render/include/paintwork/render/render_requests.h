#pragma once
// Requests on the render module's material libraries (operation 3) and render preferences
// (operation 7): the checks made before anything is sent, the lists and the reading of answers.
// Results as SendRenderRequest's (render_client.h).
#include "platform/host/render_api.h"

/// Sends a library request by its type: 0 "I" (first and second text), 1 "E" (both), 2 "D" (first
/// text), 3 "C", 4 "L" (second text when given), 5 "N", 6 "S" (second text), 7 "R" (both), 8 a bare
/// call. Flags the type does not allow give 3 with the flags word reduced to them; a missing text 4
/// with the flags word naming it. Type 4 keeps the answer (flags word 0x04), type 5 copies the
/// answer's first text into the second text (flags word 0x02); a module error leaves the flags
/// word 0.
int DispatchLibraryRequest(RenderLibraryRequest* request);

/// Sends a preferences request by its type: 0 the preference groups set in the flags word, each as
/// its own list; 1 the options of one render type ("ROPT"); 2 "LIST" of one render type's options
/// or of the global preferences, read back into the record; 3 a bare call.
int SendRenderPrefRequest(RenderPrefRequest* request);

/// Reads a "LIST" answer into the record: values at fixed places after the answer's first element
/// of type -3, for the render type `which` ("arender", "ascan", "aray") or, with "global", for the
/// global preferences. Sets the flag and toggle-mask bits of the fields read.
void ParseRenderPreferences(const resbuf* answer, const ACHAR* which, RenderPrefRequest* request);

#pragma once
// Shared by the stand-in's files: the drawing's material records and attachments.
#include "platform/host/dbid.h"
#include "platform/host/resbuf.h"

#include <string>
#include <vector>

class AcDbDatabase;

namespace render_module {

inline constexpr const ACHAR* kBlockName = L"RM_SDB";
inline constexpr const ACHAR* kMaterialApp = L"AVE_MATERIAL";
inline constexpr const ACHAR* kFinishApp = L"AVE_FINISH";
inline constexpr const ACHAR* kAttachmentsKey = L"RM_ATTACHMENTS";
inline constexpr const ACHAR* kGlobalName = L"*GLOBAL*";

/// True for the global material's names ("*GLOBAL*", "*全局*"), without regard to case.
bool is_global_name(const std::wstring& name);
/// Material names compare without regard to case.
bool same_name(const std::wstring& a, const std::wstring& b);

/// Element kinds of a definition list after its kind word.
enum class Element { Colour, Real, Short, Map, SpecularMap, Text };

/// One material kind as the module knows it: the word, the elements of its definition with their
/// attribute tags, and the element a reading gives twice (-1: none).
struct KindInfo {
    const wchar_t* word;
    std::vector<Element> elements;
    std::vector<const wchar_t*> tags;
    int doubled_in_reading;
    bool text_last;   // the last element (the second text) is not read back
};
/// The kind of `word`, or null.
const KindInfo* kind_by_word(const std::wstring& word);

/// One RM_SDB reference of model space, as read.
struct MaterialRecord {
    AcDbObjectId ref;
    std::wstring name;
    std::wstring kind;
    /// The definition's elements after the kind word as a result-buffer chain (RTNIL where unset);
    /// owned.
    resbuf* elements = nullptr;
    MaterialRecord() = default;
    MaterialRecord(MaterialRecord&& o) noexcept;
    MaterialRecord& operator=(MaterialRecord&& o) noexcept;
    ~MaterialRecord();
};

/// The RM_SDB references of model space that carry a material name, in drawing order. A
/// reference without a readable name is skipped with a message on the command line.
std::vector<MaterialRecord> read_materials(AcDbDatabase* db, bool with_elements);
/// The first material of that name, with its elements; false when there is none.
bool find_material(AcDbDatabase* db, const std::wstring& name, MaterialRecord& out);
/// The material whose reference has `handle`, or an empty name.
std::wstring material_of_handle(AcDbDatabase* db, const std::wstring& handle);

/// Checks the elements of a definition of `kind` (after its kind word); the message says what is
/// wrong.
bool check_elements(const KindInfo& kind, const resbuf* elements, std::wstring* message);
/// Writes a new RM_SDB reference for the material; false when the drawing could not be changed.
bool create_material(AcDbDatabase* db, const std::wstring& name, const KindInfo& kind, const resbuf* elements);
/// Rewrites an existing reference's definition (and its attributes).
bool rewrite_material(const MaterialRecord& record, const std::wstring& name, const KindInfo& kind,
                      const resbuf* elements);
/// The stored elements with every set element of `update` in place of its own (a caller-owned
/// chain).
resbuf* merge_elements(const resbuf* stored, const resbuf* update);
/// The reading of a material: name, kind word, every element up to the bump map with defaults
/// where unset (a caller-owned chain).
resbuf* reading_of(const std::wstring& name, const KindInfo& kind, const resbuf* elements);

/// Attachments by layer and colour (the dictionary "RM_ATTACHMENTS").
struct Attachment {
    bool by_layer;
    std::wstring layer;
    int colour = 0;
    std::wstring handle;
};
std::vector<Attachment> read_attachments(AcDbDatabase* db);
bool write_attachments(AcDbDatabase* db, const std::vector<Attachment>& list);

/// Operation 3 (libraries) and operation 7 (preferences) on the drawing `db`.
int library_request(AcDbDatabase* db, const resbuf* request, resbuf** answer);
int preference_request(AcDbDatabase* db, const resbuf* request, resbuf** answer);

/// A handle as hexadecimal text.
std::wstring handle_text(AcDbObjectId id);
/// Prints a line on the command line.
void say(const std::wstring& text);

}  // namespace render_module

// The Word wrappers over our own automation objects and .docx documents.
#include "nexkit/word.h"

#include "word_objects.h"

#include "platform/host/aced.h"
#include "platform/host/docman.h"
#include "platform/host/hostsession.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace nexkit::word {
namespace {

// Asks one of our objects for itself.
constexpr IID kIID_WordObject = platform::com::guid("7C1E5B52-3A4D-4E8B-9C61-2F0D8A6B4E13");

using platform::media::CellBlock;
using platform::win::narrow;
using platform::win::widen;

void say(const std::string& message) { acutPrintf(L"\n%ls\n", widen(message).c_str()); }

/// An integer variant (16 or 32 bits, or any kind that converts); `fallback` otherwise.
int variant_int(const VARIANT* v, int fallback) {
    if (!v) return fallback;
    // By-reference variants are unwrapped recursively.
    if (v->vt == (VT_BYREF | VT_VARIANT)) return variant_int(v->pvarVal, fallback);
    VARIANT out;
    VariantInit(&out);
    // VariantChangeType also converts strings such as "3". Any kind that fails to convert gives
    // the fallback.
    if (FAILED(VariantChangeType(&out, v, 0, VT_I4))) return fallback;
    return out.lVal;
}

std::wstring variant_text(const VARIANT* v) {
    if (!v) return {};
    if (v->vt == (VT_BYREF | VT_VARIANT)) return variant_text(v->pvarVal);
    // The length comes from SysStringLen, so embedded nulls are kept.
    if (v->vt == VT_BSTR) return v->bstrVal ? std::wstring(v->bstrVal, SysStringLen(v->bstrVal)) : std::wstring();
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal && *v->pbstrVal) return *v->pbstrVal;
    // Other kinds, numbers included, give empty text.
    return {};
}

/// The folder of the current drawing, else the working folder.
std::filesystem::path drawing_folder() {
    // A drawing with no file name uses the working folder. If that fails, ec is set and an empty
    // path is returned.
    if (AcApDocument* d = curDoc(); d && d->fileName() && *d->fileName()) {
        std::filesystem::path p = std::filesystem::path(narrow(d->fileName())).parent_path();
        if (!p.empty()) return p;
    }
    std::error_code ec;
    return std::filesystem::current_path(ec);
}

}  // namespace

HRESULT Object::QueryInterface(REFIID riid, void** ppv) {
    // Answering kIID_WordObject lets object_of recognise objects made here.
    return platform::com::answer_interface<IDispatch>(this, riid, ppv, {IID_IUnknown, IID_IDispatch, kIID_WordObject});
}

HRESULT Object::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT Object::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

// Gives the object only when its kind matches. The returned pointer does not own a reference.
Object* object_of(IDispatch* dispatch, Kind kind) {
    if (!dispatch) return nullptr;
    void* p = nullptr;
    if (FAILED(dispatch->QueryInterface(kIID_WordObject, &p)) || !p) return nullptr;
    auto* o = static_cast<Object*>(static_cast<IDispatch*>(p));
    o->Release();   // the wrapper that passed `dispatch` still holds it
    return o->kind == kind ? o : nullptr;
}

IDispatch* make(Kind kind, const std::shared_ptr<App>& app, const std::shared_ptr<Doc>& doc, const CellBlock& cells,
                std::wstring name) {
    // The new object goes to the caller, which attaches it to a wrapper.
    auto* o = new Object(kind, app, doc);
    o->cells = cells;
    o->name = std::move(name);
    return o;
}

/// Says why a document could not be written; the run then fails, as for a drawing not saved.
void write_failed(const std::string& message) {
    say(message);
    platform::host::report_failed_save();
}

bool write_document(Doc& doc) {
    // A document that already has a target is saved over that file.
    if (!doc.target.empty()) {
        auto saved = doc.docx.save(doc.target);
        if (!saved) {
            write_failed(saved.error().message);
            return false;
        }
    } else {
        // A document from a template is named after it, with the first number not yet taken.
        const std::filesystem::path folder = drawing_folder();
        // A blank document is named as Word names it, "文档1".
        const std::string stem = !doc.stem.empty()            ? doc.stem
                                 : doc.template_path.empty() ? "文档"
                                                             : std::filesystem::path(doc.template_path).stem().string();
        // Tries stem1, stem2, … without replacing. kFileExists moves on to the next number: for
        // template report.dotx with report1.docx present, the result is report2.docx. Any other
        // error stops the write.
        for (int n = 1;; ++n) {
            const std::string path = (folder / (stem + std::to_string(n) + ".docx")).string();
            auto saved = doc.docx.save(path, platform::media::system_file_ops(), /*replace=*/false);
            if (saved) {
                // The target is kept, so later writes reuse the same file.
                doc.target = path;
                break;
            }
            if (saved.error().code != platform::media::kFileExists) {
                write_failed(saved.error().message);
                return false;
            }
        }
    }
    acutPrintf(L"\nWord 文档：%ls\n", widen(doc.target).c_str());
    return true;
}

}  // namespace nexkit::word

using namespace nexkit::word;

namespace {

// Gives null when the wrapper holds no dispatch, or one of another kind. Every method below then
// does nothing or returns null.
Object* as(const COleDispatchDriver& w, Kind kind) { return object_of(w.m_lpDispatch, kind); }

/// The table positions `o` covers, or none.
bool has_cells(const Object* o) { return o && o->doc && o->cells.table >= 0; }

}  // namespace

// ---- Application, documents, bookmarks, windows -------------------------------------------------

LPDISPATCH _Application::GetDocuments() {
    // Each call makes a new object; none is cached.
    Object* o = as(*this, Kind::Application);
    return o ? make(Kind::Documents, o->app) : nullptr;
}

LPDISPATCH _Application::GetActiveDocument() {
    Object* o = as(*this, Kind::Application);
    return o && o->app->active ? make(Kind::Document, o->app, o->app->active) : nullptr;
}

LPDISPATCH _Application::GetActiveWindow() {
    Object* o = as(*this, Kind::Application);
    return o && o->app->active ? make(Kind::Window, o->app, o->app->active) : nullptr;
}

LPDISPATCH _Application::GetSelection() {
    Object* o = as(*this, Kind::Application);
    return o ? make(Kind::Selection, o->app) : nullptr;
}

LPDISPATCH Documents::Add(VARIANT* Template, VARIANT* NewTemplate) {
    Object* o = as(*this, Kind::Documents);
    if (!o) return nullptr;
    const std::string path = narrow(variant_text(Template));
    // A nonzero NewTemplate is refused, since only documents are made.
    if (variant_int(NewTemplate, 0) != 0) {
        say("Word: cannot make a template from " + path + ": only documents are made");
        return nullptr;
    }
    // Word makes a blank document from an empty template name.
    auto opened = path.empty() ? Result<platform::media::DocxDocument>(platform::media::DocxDocument())
                               : platform::media::DocxDocument::open(path);
    if (!opened) {
        say(opened.error().message);
        return nullptr;
    }
    for (const std::string& note : opened->open_notes()) say(note);
    // The new document joins the app's list and becomes the active one.
    auto doc = std::make_shared<Doc>(Doc{std::move(*opened), {}, path});
    o->app->docs.push_back(doc);
    o->app->active = doc;
    return make(Kind::Document, o->app, doc);
}

void _Document::SetFileStem(LPCTSTR stem) {
    Object* o = as(*this, Kind::Document);
    if (!o || !stem) return;
    // The name becomes part of a path: separators would put the file elsewhere.
    std::wstring name(stem);
    // "." and ".." are refused too. An empty name sets an empty stem, which write_document treats
    // as unset and falls back to the template or blank name.
    if (name.find_first_of(L"/\\") != std::wstring::npos || name == L"." || name == L"..") return;
    o->doc->stem = narrow(name);
}

LPDISPATCH _Document::GetBookmarks() {
    Object* o = as(*this, Kind::Document);
    return o ? make(Kind::Bookmarks, o->app, o->doc) : nullptr;
}

BOOL Bookmarks::Exists(LPCTSTR Name) {
    Object* o = as(*this, Kind::Bookmarks);
    return o && Name && o->doc->docx.has_bookmark(Name) ? TRUE : FALSE;
}

LPDISPATCH Bookmarks::Item(VARIANT* Index) {
    Object* o = as(*this, Kind::Bookmarks);
    // Only text is read from the index, so a numeric index gives an empty name.
    const std::wstring name = variant_text(Index);
    if (!o || !o->doc->docx.has_bookmark(name)) return nullptr;
    return make(Kind::Bookmark, o->app, o->doc, {}, name);
}

void Bookmark::Select() {
    // The bookmark's document becomes active only if the move succeeds.
    if (Object* o = as(*this, Kind::Bookmark); o && o->doc->docx.move_to_bookmark(o->name)) o->app->active = o->doc;
}

void Window::Close(VARIANT* SaveChanges, VARIANT* RouteDocument) {
    (void)RouteDocument;
    Object* o = as(*this, Kind::Window);
    if (!o) return;
    auto& docs = o->app->docs;
    auto it = std::find(docs.begin(), docs.end(), o->doc);
    if (it == docs.end()) return;   // closed already
    // The save happens before removal. Its result is not checked, so the document is closed even
    // when the write fails.
    if (variant_int(SaveChanges, 0) != 0) write_document(*o->doc);
    docs.erase(it);
    // Activity passes to the last document in the list, or to none when the list is empty.
    if (o->app->active == o->doc) o->app->active = docs.empty() ? nullptr : docs.back();
}

// ---- Tables, cells, ranges and their formats ------------------------------------------------------

LPDISPATCH _Table::Cell(LONG Row, LONG Column) {
    Object* o = as(*this, Kind::Table);
    if (!has_cells(o)) return nullptr;
    // Word counts from 1: Row 1, Column 1 becomes 0,0. block_at rejects positions outside the
    // table.
    const int r = Row - 1, c = Column - 1;
    if (o->doc->docx.block_at(o->cells.table, r, c).table < 0) return nullptr;
    // A cell covers one position, so its first and last corners are the same.
    return make(Kind::Cell, o->app, o->doc, {o->cells.table, r, c, r, c});
}

LPDISPATCH _Table::GetBorders() {
    Object* o = as(*this, Kind::Table);
    return has_cells(o) ? make(Kind::Borders, o->app, o->doc, o->cells) : nullptr;
}

LPDISPATCH _Table::GetRange() {
    Object* o = as(*this, Kind::Table);
    return has_cells(o) ? make(Kind::Range, o->app, o->doc, o->cells) : nullptr;
}

void Cell::Merge(LPDISPATCH MergeTo) {
    Object* o = as(*this, Kind::Cell);
    Object* other = object_of(MergeTo, Kind::Cell);
    // Cells from different documents or tables are ignored.
    if (!has_cells(o) || !has_cells(other) || other->doc != o->doc || other->cells.table != o->cells.table) return;
    // Merges the rectangle from this cell's first corner to the other cell's first corner.
    o->doc->docx.merge_cells({o->cells.table, o->cells.first_row, o->cells.first_column, other->cells.first_row,
                              other->cells.first_column});
}

LPDISPATCH Cell::GetRange() {
    Object* o = as(*this, Kind::Cell);
    return has_cells(o) ? make(Kind::Range, o->app, o->doc, o->cells) : nullptr;
}

LPDISPATCH Cell::GetShading() {
    Object* o = as(*this, Kind::Cell);
    return has_cells(o) ? make(Kind::Shading, o->app, o->doc, o->cells) : nullptr;
}

void Cell::SetVerticalAlignment(LONG alignment) {
    if (Object* o = as(*this, Kind::Cell); has_cells(o)) o->doc->docx.align_cells_vertically(o->cells, alignment);
}

LPDISPATCH Range::GetFont() {
    Object* o = as(*this, Kind::Range);
    return has_cells(o) ? make(Kind::Font, o->app, o->doc, o->cells) : nullptr;
}

LPDISPATCH Range::GetParagraphs() {
    Object* o = as(*this, Kind::Range);
    return has_cells(o) ? make(Kind::Paragraphs, o->app, o->doc, o->cells) : nullptr;
}

void Range::SetText(LPCTSTR text) {
    if (Object* o = as(*this, Kind::Range); has_cells(o))
        o->doc->docx.set_cell_text(o->cells.table, o->cells.first_row, o->cells.first_column, text ? text : L"");
}

namespace {

/// Applies the one format `set` chooses to the cells of a font or paragraphs object.
template <class Set>
void format_font(const COleDispatchDriver& w, Set set) {
    // set fills a fresh RunFormat, which is then applied to every cell the object covers.
    platform::media::RunFormat f;
    set(f);
    if (Object* o = as(w, Kind::Font); has_cells(o)) o->doc->docx.format_cells(o->cells, f);
}

template <class Set>
void format_paragraphs(const COleDispatchDriver& w, Set set) {
    platform::media::ParagraphFormat f;
    set(f);
    if (Object* o = as(w, Kind::Paragraphs); has_cells(o)) o->doc->docx.format_cell_paragraphs(o->cells, f);
}

}  // namespace

void _Font::SetName(LPCTSTR name) { format_font(*this, [&](auto& f) { f.font = std::wstring(name ? name : L""); }); }
void _Font::SetSize(float size) { format_font(*this, [&](auto& f) { f.size_pt = size; }); }
void _Font::SetBold(LONG bold) { format_font(*this, [&](auto& f) { f.bold = bold != 0; }); }
void _Font::SetColorIndex(LONG index) { format_font(*this, [&](auto& f) { f.colour_index = index; }); }
void _Font::SetUnderline(LONG underline) { format_font(*this, [&](auto& f) { f.underline = underline; }); }

void Borders::SetOutsideLineStyle(LONG style) {
    // Borders go to the whole table by index, not only to the covered cells. Only the outside
    // style is passed.
    if (Object* o = as(*this, Kind::Borders); has_cells(o)) o->doc->docx.set_borders(o->cells.table, style, std::nullopt);
}

void Borders::SetInsideLineStyle(LONG style) {
    if (Object* o = as(*this, Kind::Borders); has_cells(o)) o->doc->docx.set_borders(o->cells.table, std::nullopt, style);
}

void Paragraphs::SetAlignment(LONG alignment) { format_paragraphs(*this, [&](auto& f) { f.alignment = alignment; }); }
void Paragraphs::SetLineSpacingRule(LONG rule) { format_paragraphs(*this, [&](auto& f) { f.line_spacing_rule = rule; }); }

void Shading::SetBackgroundPatternColorIndex(LONG index) {
    if (Object* o = as(*this, Kind::Shading); has_cells(o)) o->doc->docx.shade_cells(o->cells, index);
}

LPDISPATCH Selection::GoTo(VARIANT* What, VARIANT* Which, VARIANT* Count, VARIANT* Name) {
    (void)Name;
    // Only "go to next line" is handled, moving Count lines down, or 1 when Count is missing. The
    // call always returns null.
    constexpr int kGoToLine = 3, kGoToNext = 2;
    Object* o = as(*this, Kind::Selection);
    if (o && o->app->active && variant_int(What, 0) == kGoToLine && variant_int(Which, 0) == kGoToNext)
        o->app->active->docx.move_down_lines(variant_int(Count, 1));
    return nullptr;
}

// ---- CWordApplication ----------------------------------------------------------------------------

namespace {

std::shared_ptr<Doc> active_of(_Application& a) {
    Object* o = as(a, Kind::Application);
    return o ? o->app->active : nullptr;
}

}  // namespace

CWordApplication::CWordApplication() = default;
CWordApplication::~CWordApplication() = default;

BOOL CWordApplication::InitWordApplication(int visible) {
    (void)visible;
    // The visible argument is ignored. Once an application exists, later calls keep it along with
    // its documents.
    if (!as(m_Application, Kind::Application)) {
        auto app = std::make_shared<App>();
        m_Application.AttachDispatch(make(Kind::Application, app));
        m_Documents.AttachDispatch(m_Application.GetDocuments());
        m_Selection.AttachDispatch(m_Application.GetSelection());
    }
    return TRUE;
}

BOOL CWordApplication::CreateAndOpenDocument(LPCTSTR path) {
    // Ensures the application exists, so o is not null. The path becomes the target, and the
    // document starts empty.
    InitWordApplication();
    Object* o = as(m_Application, Kind::Application);
    auto doc = std::make_shared<Doc>();
    doc->target = narrow(path ? path : L"");
    o->app->docs.push_back(doc);
    o->app->active = doc;
    m_Document.AttachDispatch(m_Application.GetActiveDocument());
    return TRUE;
}

void CWordApplication::AddText(LPCTSTR text, LPCTSTR font, float size, int bold, float space_after, int alignment,
                               int underline, int colour) {
    auto doc = active_of(m_Application);
    if (!doc) return;
    platform::media::RunFormat f;
    if (font && *font) f.font = font;
    f.size_pt = size;
    f.bold = bold != 0;
    f.underline = underline;
    f.colour_index = colour;
    // Types the run, formats the current paragraph, then starts a new one, so each call makes
    // exactly one paragraph.
    doc->docx.type_text(text ? text : L"", f);
    platform::media::ParagraphFormat p;
    p.alignment = alignment;
    p.space_after_pt = space_after;
    doc->docx.format_paragraph(p);
    doc->docx.new_paragraph();
}

void CWordApplication::InsertEmptyLines(int count) {
    // A count of zero or less adds nothing.
    if (auto doc = active_of(m_Application))
        for (int i = 0; i < count; ++i) doc->docx.new_paragraph();
}

_Table CWordApplication::CreateTable(int rows, int columns, const CWordArray& widths, int min_row_height) {
    auto doc = active_of(m_Application);
    if (!doc) return _Table();
    std::vector<double> points;
    for (INT_PTR i = 0; i < widths.GetSize(); ++i) points.push_back(widths.GetAt(i));
    // Widths are passed on as doubles, and the minimum row height is halved: 20 becomes 10. A
    // negative table index means no table was made.
    const int table = doc->docx.add_table(rows, columns, points, min_row_height / 2.0);
    if (table < 0) return _Table();
    Object* o = as(m_Application, Kind::Application);
    // The table object covers rows 0 to rows-1 and columns 0 to columns-1.
    return _Table(make(Kind::Table, o->app, doc, {table, 0, 0, rows - 1, columns - 1}));
}

void CWordApplication::GoToTheEnd() {
    if (auto doc = active_of(m_Application)) doc->docx.move_to_end();
}

void CWordApplication::Show(BOOL visible) {
    // Show(FALSE) does nothing. Show(TRUE) writes every open document, each time it is called. A
    // numbered document keeps its name, because its target was set on the first write.
    if (!visible) return;
    if (Object* o = as(m_Application, Kind::Application))
        for (const auto& doc : o->app->docs) write_document(*doc);
}

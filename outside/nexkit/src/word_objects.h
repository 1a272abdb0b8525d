#pragma once
// The objects behind the Word wrappers: one automation object class for every kind of Word
// object, holding the session, its document and the cells it stands for.
#include "platform/com/unknown_impl.h"
#include "platform/media/docx.h"

#include <memory>
#include <string>
#include <vector>

namespace nexkit::word {

/// One open document and where Show writes it.
struct Doc {
    platform::media::DocxDocument docx;
    std::string target;          // the path given to CreateAndOpenDocument, or the one chosen at the first save
    std::string template_path;   // the template a document was made from
    std::string stem;            // the name Show gives a new file, without its number (empty: the template's)
};

/// The headless Word of one CWordApplication: its open documents and the active one.
struct App {
    std::vector<std::shared_ptr<Doc>> docs;
    std::shared_ptr<Doc> active;
};

enum class Kind { Application, Documents, Document, Bookmarks, Bookmark, Window, Table, Cell, Range, Font, Borders,
                  Paragraphs, Shading, Selection };

class Object final : public IDispatch, public platform::com::RefCount<Object> {
public:
    Object(Kind kind, std::shared_ptr<App> app, std::shared_ptr<Doc> doc = {}) : kind(kind), app(std::move(app)), doc(std::move(doc)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return add_ref(); }
    ULONG Release() override { return release(); }
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

    const Kind kind;
    const std::shared_ptr<App> app;
    const std::shared_ptr<Doc> doc;
    platform::media::CellBlock cells;   // a table, cell or range: the table and grid positions
    std::wstring name;                  // a bookmark's name

private:
    friend class platform::com::RefCount<Object>;
    ~Object() = default;
};

/// Our object of `kind` behind `dispatch`, or null (none, another kind, not ours).
Object* object_of(IDispatch* dispatch, Kind kind);
/// A new object (one reference, handed to the caller as its IDispatch).
IDispatch* make(Kind kind, const std::shared_ptr<App>& app, const std::shared_ptr<Doc>& doc = {},
                const platform::media::CellBlock& cells = {}, std::wstring name = {});
/// Writes `doc` as Show does; false (and a message on the command line) when that fails.
bool write_document(Doc& doc);

}  // namespace nexkit::word

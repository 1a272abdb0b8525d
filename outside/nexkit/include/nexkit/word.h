#pragma once
// Word automation wrappers: CWordApplication and one wrapper per object of Word's automation
// model that the reports use. There is no Word here: the objects are our own, and documents are
// .docx packages (platform/media). Each wrapper is built from the IDispatch that another wrapper
// returns and releases it when destroyed; copies and assignments rebind to the other's object.
// A wrapper without an object does nothing and returns null or 0. Numbers are Word's constants
// (see platform/media/docx.h).
//
// No Word window exists: Show(TRUE) writes each open document, complete or not at all, to the
// path given to CreateAndOpenDocument or, for a document made from a template, to a new file in
// the drawing's folder named after the template (or the name given by _Document::SetFileStem)
// with the first number that keeps it new ("报告模板1.docx"), and prints the path. Window::Close without saving writes nothing. A package
// that cannot be read and a save that fails print a message naming the file; nothing is written.
#include "platform/com/dispatch_driver.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/cstring.h"

class _Application : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    LPDISPATCH GetDocuments();
    LPDISPATCH GetActiveDocument();
    LPDISPATCH GetActiveWindow();
    LPDISPATCH GetSelection();
};

class Documents : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    /// A new document from the template (a string variant naming a .docx or .dotx; an empty
    /// name gives a blank document, which Show names "文档1.docx"); it becomes the active
    /// document. `NewTemplate` true is refused (null): documents only.
    LPDISPATCH Add(VARIANT* Template, VARIANT* NewTemplate);
};

class _Document : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    LPDISPATCH GetBookmarks();
    /// The name of the file that Show writes for a document not yet saved, before its number
    /// ("日照分析报告" gives "日照分析报告1.docx"), in place of the template's name. A name holding a
    /// path separator is ignored.
    void SetFileStem(LPCTSTR stem);
};

class Bookmarks : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    /// Non-zero when the document holds a bookmark `Name`.
    BOOL Exists(LPCTSTR Name);
    /// The bookmark named by a string variant; null when there is none.
    LPDISPATCH Item(VARIANT* Index);
};

class Bookmark : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    /// The cursor goes to the start of the bookmark; its content stays.
    void Select();
};

class Window : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    /// Closes the window's document: `SaveChanges` 0 (wdDoNotSaveChanges, a 16- or 32-bit
    /// variant) discards it; any other value writes it as Show does. `RouteDocument` is ignored.
    void Close(VARIANT* SaveChanges, VARIANT* RouteDocument);
};

class _Table : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    /// The cell at `Row`, `Column` (from 1); a position inside merged cells gives the merged cell.
    LPDISPATCH Cell(LONG Row, LONG Column);
    LPDISPATCH GetBorders();
    LPDISPATCH GetRange();
};

class Cell : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    /// Merges this cell and `MergeTo` (a cell of the same table) and every cell between them.
    void Merge(LPDISPATCH MergeTo);
    LPDISPATCH GetRange();
    LPDISPATCH GetShading();
    void SetVerticalAlignment(LONG alignment);
};

class Range : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    LPDISPATCH GetFont();
    LPDISPATCH GetParagraphs();
    /// Replaces the text of the range's cell (the first cell of a range of several).
    void SetText(LPCTSTR text);
};

class _Font : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    void SetName(LPCTSTR name);
    void SetSize(float size);
    void SetBold(LONG bold);
    void SetColorIndex(LONG index);
    void SetUnderline(LONG underline);
};

class Borders : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    void SetOutsideLineStyle(LONG style);
    void SetInsideLineStyle(LONG style);
};

class Paragraphs : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    void SetAlignment(LONG alignment);
    void SetLineSpacingRule(LONG rule);
};

class Shading : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    void SetBackgroundPatternColorIndex(LONG index);
};

class Selection : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    /// `What` 3 (wdGoToLine) with `Which` 2 (wdGoToNext) moves the cursor `Count` lines down (a
    /// paragraph or a table row is one line); other targets do nothing. The arguments are
    /// integer variants; `Name` is ignored. Returns null.
    LPDISPATCH GoTo(VARIANT* What, VARIANT* Which, VARIANT* Count, VARIANT* Name);
};

/// The Word session of a report or export.
class CWordApplication {
public:
    CWordApplication();
    ~CWordApplication();
    CWordApplication(const CWordApplication&) = delete;
    CWordApplication& operator=(const CWordApplication&) = delete;

    /// Starts the headless Word of this wrapper (the argument, Word's visibility, is ignored):
    /// TRUE.
    BOOL InitWordApplication(int visible = 0);
    /// A new empty document that Show writes to `path`; it becomes the active document.
    BOOL CreateAndOpenDocument(LPCTSTR path);
    /// A paragraph at the cursor: `text` in `font` at `size` points, bold when `bold` is
    /// non-zero, `space_after` points of space after it, aligned by `alignment` (0 left,
    /// 1 centred, 2 right, 3 justified), underlined by `underline` (0 none, 1 single), in Word
    /// colour index `colour` (0 automatic). The cursor moves to the start of the next line.
    void AddText(LPCTSTR text, LPCTSTR font, float size, int bold, float space_after, int alignment, int underline,
                 int colour);
    /// `count` empty paragraphs at the cursor.
    void InsertEmptyLines(int count);
    /// A table at the cursor, column widths in points; rows at least `min_row_height` half
    /// points high (30: 15 pt), 0 as their text. The cursor goes into its first cell.
    _Table CreateTable(int rows, int columns, const CWordArray& widths, int min_row_height);
    /// The cursor to the end of the document.
    void GoToTheEnd();
    /// Shows Word: writes the open documents (see the top of this header).
    void Show(BOOL visible);

    _Application m_Application;
    Documents m_Documents;
    _Document m_Document;
    Selection m_Selection;
};

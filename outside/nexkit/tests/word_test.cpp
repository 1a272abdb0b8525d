// The Word wrappers: documents from templates named after them and kept new, a window closed
// without saving writes nothing, unreadable templates and unwritable paths are reported, missing
// bookmarks are absent, and wrappers share and release their objects.
#include "nexkit/word.h"

#include "platform/host/aced.h"
#include "platform/media/docx.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"

#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Removes and recreates the folder, so each test starts empty. The entry count at the end of the
// closing test depends on this.
fs::path fresh_dir(const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "nexkit-word" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

/// The command line's output while it lives.
struct Session {
    // Members are built in declaration order, so `in` and `out` exist before the reader gets them.
    // The scope is built last and destroyed first.
    Session() : in(""), reader(in, /*terminal=*/false, "test.scr", &out), scope(reader) {}
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
};

struct InFolder {
    // Makes `dir` the working folder until destruction. These tests have no drawing, so documents
    // are written to the working folder.
    explicit InFolder(const fs::path& dir) : old(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(old); }
    fs::path old;
};

/// A template with the bookmark "HERE", made by our own writer and renamed: a document package
/// whose main part is declared a template's.
fs::path make_template(const fs::path& dir) {
    // Runs python3 in `dir` to zip a package. Its content types declare the main part a
    // template's, and its body holds one paragraph with the empty bookmark HERE.
    auto made = platform::run_command("cd '" + dir.string() + R"(' && /usr/bin/python3 -c "
import zipfile
W = 'xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"'
z = zipfile.ZipFile('报告模板.dotx', 'w')
z.writestr('[Content_Types].xml', '<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml\"/></Types>')
z.writestr('_rels/.rels', '<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>')
z.writestr('word/document.xml', '<w:document %s><w:body><w:p><w:bookmarkStart w:id=\"0\" w:name=\"HERE\"/><w:bookmarkEnd w:id=\"0\"/></w:p></w:body></w:document>' % W)
" 2>&1)");
    // Only an EXPECT, so the path is returned even when the script failed.
    EXPECT_EQ(made.status, 0) << made.output;
    return dir / "报告模板.dotx";
}

TEST(Word, DocumentsFromATemplateAreNamedAfterItAndNeverReplaceAFile) {
    Session s;
    fs::path dir = fresh_dir("template");
    InFolder here(dir);   // no drawing: the working folder
    const fs::path dotx = make_template(dir);
    // Takes the first numbered name. Two runs must therefore give 报告模板2 and 报告模板3 and leave this
    // file as it is.
    std::ofstream(dir / "报告模板1.docx") << "a file of the user's";
    for (int run = 0; run < 2; ++run) {
        CWordApplication word;
        ASSERT_TRUE(word.InitWordApplication(0));
        // The UTF-8 path is widened for the COM variant. The second argument to Add is the short
        // 0.
        COleVariant path(CString(platform::win::widen(dotx.string()).c_str())), no(short(0));
        _Document doc(word.m_Documents.Add(&path, &no));
        ASSERT_NE(doc.m_lpDispatch, nullptr) << s.out.str();
        // The bookmarks below are read through m_Document, so it is bound to the active document
        // first.
        word.m_Document = _Document(word.m_Application.GetActiveDocument());
        Bookmarks marks(word.m_Document.GetBookmarks());
        EXPECT_TRUE(marks.Exists(L"HERE"));
        EXPECT_FALSE(marks.Exists(L"THERE"));
        COleVariant name(L"THERE");
        // A missing bookmark gives false from Exists and nullptr from Item.
        EXPECT_EQ(marks.Item(&name), nullptr);
        COleVariant here_name(L"HERE");
        Bookmark mark(marks.Item(&here_name));
        mark.Select();
        word.AddText(L"写在书签处", L"宋体", 12, 0, 10, 0, 0, 0);
        word.Show(TRUE);
    }
    // Comparing the exact bytes shows the user's file was not overwritten.
    EXPECT_EQ(platform::run_command("cat '" + (dir / "报告模板1.docx").string() + "'").output, "a file of the user's");
    for (const char* made : {"报告模板2.docx", "报告模板3.docx"}) {
        SCOPED_TRACE(made);
        ASSERT_TRUE(fs::exists(dir / made));
        EXPECT_NE(s.out.str().find((dir / made).string()), std::string::npos) << s.out.str();
        auto doc = platform::media::DocxDocument::open((dir / made).string());
        ASSERT_TRUE(doc) << doc.error().message;
        // The written files are plain documents, not templates, although they came from a
        // template.
        EXPECT_FALSE(doc->from_template());
    }
}

// A document given a file name of its own is written under it, numbered the same way; a name
// that would lead into another folder is ignored.
TEST(Word, DocumentsTakeTheFileNameGivenThem) {
    Session s;
    fs::path dir = fresh_dir("named");
    InFolder here(dir);
    const fs::path dotx = make_template(dir);
    std::ofstream(dir / "日照分析报告1.docx") << "a file of the user's";
    // The first stem gives 日照分析报告2 because 1 exists. The second is ignored, so that document falls
    // back to the template's name, 报告模板1.
    for (const wchar_t* stem : {L"日照分析报告", L"../escape"}) {
        CWordApplication word;
        ASSERT_TRUE(word.InitWordApplication(0));
        COleVariant path(CString(platform::win::widen(dotx.string()).c_str())), no(short(0));
        _Document doc(word.m_Documents.Add(&path, &no));
        ASSERT_NE(doc.m_lpDispatch, nullptr) << s.out.str();
        word.m_Document = _Document(word.m_Application.GetActiveDocument());
        word.m_Document.SetFileStem(stem);
        word.Show(TRUE);
    }
    EXPECT_EQ(platform::run_command("cat '" + (dir / "日照分析报告1.docx").string() + "'").output, "a file of the user's");
    EXPECT_TRUE(fs::exists(dir / "日照分析报告2.docx")) << s.out.str();
    EXPECT_TRUE(fs::exists(dir / "报告模板1.docx")) << s.out.str();
    // Nothing is written in the folder above.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape1.docx"));
}

// An empty template name gives a blank document, as Word does, named "文档1.docx".
TEST(Word, AnEmptyTemplateNameGivesABlankDocument) {
    Session s;
    fs::path dir = fresh_dir("blank");
    InFolder here(dir);
    {
        CWordApplication word;
        word.InitWordApplication(0);
        // An empty template path: the document has no HERE bookmark and is written as 文档1.docx in
        // the working folder.
        COleVariant path(L""), no(short(0));
        _Document doc(word.m_Documents.Add(&path, &no));
        ASSERT_NE(doc.m_lpDispatch, nullptr) << s.out.str();
        word.m_Document = _Document(word.m_Application.GetActiveDocument());
        Bookmarks marks(word.m_Document.GetBookmarks());
        EXPECT_FALSE(marks.Exists(L"HERE"));
        word.AddText(L"空白文档", L"宋体", 12, 0, 10, 0, 0, 0);
        word.Show(TRUE);
    }
    auto doc = platform::media::DocxDocument::open((dir / "文档1.docx").string());
    ASSERT_TRUE(doc) << s.out.str();
    EXPECT_NE(s.out.str().find((dir / "文档1.docx").string()), std::string::npos) << s.out.str();
}

TEST(Word, ClosingWithoutSavingWritesNothingAndFailuresAreReported) {
    Session s;
    fs::path dir = fresh_dir("close");
    InFolder here(dir);
    {
        CWordApplication word;
        word.InitWordApplication(0);
        word.CreateAndOpenDocument(platform::win::widen((dir / "closed.docx").string()).c_str());
        word.AddText(L"不保存", L"宋体", 12, 0, 10, 0, 0, 0);
        Window window(word.m_Application.GetActiveWindow());
        // The first Close argument is 0. The second is marked omitted with the COM convention of a
        // VT_ERROR holding DISP_E_PARAMNOTFOUND.
        COleVariant no(short(0)), omitted(int(DISP_E_PARAMNOTFOUND), VT_ERROR);
        window.Close(&no, &omitted);
        word.Show(TRUE);
    }
    EXPECT_FALSE(fs::exists(dir / "closed.docx"));
    {
        CWordApplication word;
        word.InitWordApplication(0);
        // A file that is no zip package. Add returns nullptr and its path appears in the output.
        std::ofstream(dir / "not-a-package.dotx") << "plain text";
        COleVariant path(CString(platform::win::widen((dir / "not-a-package.dotx").string()).c_str())), no(short(0));
        EXPECT_EQ(word.m_Documents.Add(&path, &no), nullptr);
        EXPECT_NE(s.out.str().find((dir / "not-a-package.dotx").string()), std::string::npos) << s.out.str();
        // An unwritable path: reported, nothing written.
        const fs::path bad = dir / "not-a-package.dotx" / "out.docx";
        word.CreateAndOpenDocument(platform::win::widen(bad.string()).c_str());
        word.AddText(L"无处可写", L"宋体", 12, 0, 10, 0, 0, 0);
        word.Show(TRUE);
        EXPECT_NE(s.out.str().find("cannot write " + bad.string()), std::string::npos) << s.out.str();
    }
    // Only not-a-package.dotx remains. Neither closed.docx nor the unwritable document left a
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// No Session here, so nothing captures the command line's output. The test only checks the
// wrappers' dispatch pointers and reference counts.
TEST(Word, WrappersShareAndReleaseTheirObjects) {
    CWordApplication word;
    word.InitWordApplication(0);
    word.CreateAndOpenDocument(L"/nonexistent/never-written.docx");
    CWordArray widths;
    widths.Add(100);
    widths.Add(100);
    // Two rows and two columns, each 100 wide, from the two width entries, plus 30 as the last
    // argument.
    _Table table = word.CreateTable(2, 2, widths, 30);
    ASSERT_NE(table.m_lpDispatch, nullptr);
    Cell a(table.Cell(1, 1));
    Cell copy(a);
    EXPECT_EQ(copy.m_lpDispatch, a.m_lpDispatch);
    Cell b(table.Cell(2, 2));
    copy = b;   // rebinds to b's object
    EXPECT_EQ(copy.m_lpDispatch, b.m_lpDispatch);
    // Row 3 does not exist in a two-row table, so Cell gives nullptr.
    EXPECT_EQ(table.Cell(3, 1), nullptr);   // outside the table
    // Two references to b's object: releasing one leaves the other usable.
    b.m_lpDispatch->AddRef();
    // After the AddRef, Release leaves 2. The test expects that to be the one reference each held
    // by b and copy.
    EXPECT_EQ(b.m_lpDispatch->Release(), 2u);
    // After the merge, the test still reaches cell (2,1) and writes into its range.
    a.Merge(b.m_lpDispatch);
    Cell merged(table.Cell(2, 1));
    Range(merged.GetRange()).SetText(L"合并");
}

}  // namespace

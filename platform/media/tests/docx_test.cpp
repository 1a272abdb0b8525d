// Word packages: a template made by Python's zipfile becomes a document whose bookmarks take text
// and tables in place (read back by python-docx), broken packages and unwritable paths fail naming
// the file, and a save failing at any file operation leaves the old file or the whole new one.
#include "platform/media/docx.h"

#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::media::DocxDocument;
using platform::media::FileOps;
using platform::media::ParagraphFormat;
using platform::media::RunFormat;

// Each test gets its own empty folder under the build tree, with whatever an earlier run left
// there removed first. The later entry counts (one file in "failing", two in "unwritable")
// therefore see only what the test itself made.
fs::path fresh_dir(const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "media" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string instead
// of an error, so a comparison against it just fails.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Single quotes make the shell take the path as one word, spaces included.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// The script is written as make.py in the folder, replacing any earlier one, and run from there,
// so files it names by bare name land in the folder. stderr is merged into the output so a Python
// traceback appears in the failure message.
platform::CommandResult python(const fs::path& dir, const std::string& code) {
    std::ofstream(dir / "make.py") << code;
    return platform::run_command("cd " + q(dir) + " && /usr/bin/python3 make.py 2>&1");
}

/// python-docx's reading of `file` (see data/read_docx.py).
std::vector<std::string> read_docx(const fs::path& file) {
    // The status check does not stop the test: on failure the output is still split into lines, so
    // the comparisons below fail with the error text in view.
    auto r = platform::run_command("/usr/bin/python3 " + q(fs::path(SUITE_TEST_DATA_DIR) / "read_docx.py") + " " + q(file) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    // Lines are kept without their newline, and a trailing newline adds no empty line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Keeps the lines whose first character is `kind` and skips empty ones. Each kept line ends with
// "\n", so the result compares directly against the expected texts below.
std::string joined(const std::vector<std::string>& lines, char kind) {
    std::string out;
    for (const auto& l : lines)
        if (!l.empty() && l[0] == kind) out += l + "\n";
    return out;
}

// Package fixtures written with Python's zipfile: a template with two bookmarks (one in an empty
// paragraph, one after text) and an extra part, and broken packages.
const char* kFixtures = R"PY(
import zipfile
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
def types(main_type):
    return ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/><Default Extension="bin" ContentType="application/octet-stream"/>'
            '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.%s"/></Types>' % main_type)
RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
def para(text):
    return '<w:p><w:r><w:t>%s</w:t></w:r></w:p>' % text
BODY = ('<w:document %s><w:body>' % W + para('开头') +
        '<w:p><w:bookmarkStart w:id="0" w:name="TABLE_HERE"/><w:bookmarkEnd w:id="0"/></w:p>' + para('中间') +
        '<w:p><w:r><w:t>名称：</w:t></w:r><w:bookmarkStart w:id="1" w:name="NAMES"/><w:bookmarkEnd w:id="1"/></w:p>' +
        para('结尾') + '<w:sectPr/></w:body></w:document>')
def package(name, main_type, body, rels=RELS, extra=True):
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', types(main_type))
        z.writestr('_rels/.rels', rels)
        if body is not None:
            z.writestr('word/document.xml', body)
        if extra:
            z.writestr('word/extra.bin', bytes(range(256)))
package('report.dotx', 'template.main+xml', BODY)
package('macro.dotm', 'document.macroEnabledTemplate.main+xml', BODY)
package('broken.docx', 'document.main+xml', BODY[:200])
package('headless.docx', 'document.main+xml', None)
open('plain.doc', 'w').write('not a package')
)PY";

TEST(Docx, TemplateBecomesADocumentWithTextAndTablesAtItsBookmarks) {
    fs::path dir = fresh_dir("template");
    // The status assertion stops the test with Python's own output when the fixture script fails.
    auto made = python(dir, kFixtures);
    ASSERT_EQ(made.status, 0) << made.output;
    auto opened = DocxDocument::open((dir / "report.dotx").string());
    ASSERT_TRUE(opened) << opened.error().message;
    DocxDocument& doc = *opened;
    // The .dotx main part carries the template content type; the zip check at the end shows that
    // saving replaces it with the document type.
    EXPECT_TRUE(doc.from_template());
    EXPECT_TRUE(doc.has_bookmark(L"TABLE_HERE"));
    EXPECT_FALSE(doc.has_bookmark(L"MISSING"));
    // A missing bookmark is refused by move_to_bookmark just as has_bookmark reports it absent.
    EXPECT_FALSE(doc.move_to_bookmark(L"MISSING"));

    // TABLE_HERE sits alone in an empty paragraph, so the title typed here becomes that
    // paragraph's whole text ("P CENTER 10 | 标题" below).
    ASSERT_TRUE(doc.move_to_bookmark(L"TABLE_HERE"));
    RunFormat title;
    title.font = L"宋体";
    title.size_pt = 15;
    title.bold = true;
    // python-docx reads colour index 6 back as FF0000 in the R line checked below.
    title.colour_index = 6;
    doc.type_text(L"标题", title);
    ParagraphFormat centred;
    centred.alignment = 1;
    centred.space_after_pt = 10;
    // The format applies to the paragraph the cursor is in, and the paragraphs begun after it
    // carry it on: "表后" and the empty paragraph after it both read back as CENTER 10.
    doc.format_paragraph(centred);
    doc.new_paragraph();
    const double widths[] = {100, 50};
    // add_table returns the new table's index, 0 for the first one. The widths give one entry per
    // column and appear as "100,50" in the T line. The table lands after the title paragraph
    // (block order PPT... below).
    int t = doc.add_table(2, 2, widths, 0);
    ASSERT_EQ(t, 0);
    doc.set_cell_text(t, 0, 0, L"甲");
    doc.set_cell_text(t, 1, 1, L"乙");
    // Without moving two lines down, "表后" would be typed into a table cell instead of the
    // paragraph that follows the table.
    doc.move_down_lines(2);   // past the two rows
    doc.type_text(L"表后", {});
    doc.new_paragraph();
    // NAMES follows the text "名称：" within its paragraph, so the typed text joins it as "名称：1#、2#".
    // The new paragraph after it is the unformatted empty one before "结尾".
    ASSERT_TRUE(doc.move_to_bookmark(L"NAMES"));
    doc.type_text(L"1#、2#", {});
    doc.new_paragraph();
    ASSERT_TRUE(doc.save((dir / "report.docx").string()));

    auto lines = read_docx(dir / "report.docx");
    EXPECT_EQ(joined(lines, 'P'),
              "P - - | 开头\nP CENTER 10 | 标题\nP CENTER 10 | 表后\nP CENTER 10 | \nP - - | 中间\n"
              "P - - | 名称：1#、2#\nP - - | \nP - - | 结尾\n");
    // The table stands between the title and the text written after it.
    std::string order;
    // Keeps only the first letter of each paragraph and table line, which gives the body's block
    // order.
    for (const auto& l : lines)
        if (l.rfind("P ", 0) == 0 || l.rfind("T ", 0) == 0) order += l.substr(0, 1);
    EXPECT_EQ(order, "PPTPPPPPP");
    // find is used instead of equality because the T, C and R lines hold more entries than the one
    // checked. The joined lines are printed on failure.
    EXPECT_NE(joined(lines, 'T').find("T 2 2 100,50"), std::string::npos) << joined(lines, 'T');
    EXPECT_NE(joined(lines, 'C').find("C 0 0 0 - - - - - - - - | 甲"), std::string::npos) << joined(lines, 'C');
    EXPECT_NE(joined(lines, 'R').find("R 宋体 宋体 15 1 - FF0000 | 标题"), std::string::npos) << joined(lines, 'R');

    // The main part is now a document's; the part we do not model is kept byte for byte.
    auto check = python(dir, R"PY(
import zipfile
z = zipfile.ZipFile('report.docx')
types = z.read('[Content_Types].xml').decode()
assert 'wordprocessingml.document.main+xml' in types and 'template.main' not in types, types
assert z.read('word/extra.bin') == bytes(range(256))
print('ok')
)PY");
    // The script prints "ok" only when both asserts hold; a failing assert prints its traceback
    // instead.
    EXPECT_EQ(check.output, "ok\n");
}

// A template whose zip entries name places outside the package: each such entry is left out of
// the document with a message naming it, the rest of the template is kept, and the saved package
// holds no entry that an unpacker would write outside its folder (checked with Python's zipfile).
TEST(Docx, EntriesLeadingOutsideThePackageAreLeftOutAndNamed) {
    fs::path dir = fresh_dir("escape");
    // Entries are appended to a copy of the template, each added through a ZipInfo carrying the
    // name as written, backslashes and drive letters included.
    auto made = python(dir, std::string(kFixtures) + R"PY(
import shutil
shutil.copy('report.dotx', 'escape.dotx')
with zipfile.ZipFile('escape.dotx', 'a') as z:
    for name in ['../../x', '/etc/cron.d/x', 'word/../../y', 'C:/z', 'C:\\w', '\\abs', 'word\\..\\..\\v',
                 'word/..', 'word/a..b/ok.bin', 'word/..hidden']:
        z.writestr(zipfile.ZipInfo(name), b'payload')
)PY");
    ASSERT_EQ(made.status, 0) << made.output;
    auto opened = DocxDocument::open((dir / "escape.dotx").string());
    ASSERT_TRUE(opened) << opened.error().message;
    // There is one note per dropped entry, in the order the entries stand in the archive, which is
    // the order they were appended.
    const std::vector<std::string>& notes = opened->open_notes();
    // These eight are the names that reach outside the folder: a ".." segment with either
    // separator, a leading slash or backslash, or a drive letter. The other two appended names
    // hold ".." only inside a segment and must be kept.
    const char* dropped[] = {"../../x", "/etc/cron.d/x", "word/../../y", "C:/z", "C:\\w", "\\abs",
                             "word\\..\\..\\v", "word/.."};
    ASSERT_EQ(notes.size(), std::size(dropped));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(dropped[i]);
        // Each note quotes the dropped name and also names the template file it came from.
        EXPECT_NE(notes[i].find(std::string("\"") + dropped[i] + "\""), std::string::npos) << notes[i];
        EXPECT_NE(notes[i].find((dir / "escape.dotx").string()), std::string::npos) << notes[i];
    }
    ASSERT_TRUE(opened->move_to_bookmark(L"NAMES"));
    opened->type_text(L"1#", {});
    // Saving after dropping entries shows that what remains of the template still makes a package
    // that can be written.
    ASSERT_TRUE(opened->save((dir / "escape.docx").string()));
    auto check = python(dir, R"PY(
import zipfile, posixpath
z = zipfile.ZipFile('escape.docx')
names = sorted(z.namelist())
for n in names:
    assert not n.startswith(('/', '\\')) and ':' not in n and '..' not in n.replace('\\', '/').split('/'), n
assert 'word/a..b/ok.bin' in names and 'word/..hidden' in names and 'word/extra.bin' in names, names
print('ok')
)PY");
    EXPECT_EQ(check.output, "ok\n");
    // A package without such entries opens without a note.
    auto plain = DocxDocument::open((dir / "report.dotx").string());
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->open_notes().empty());
}

TEST(Docx, BrokenPackagesFailNamingTheFile) {
    fs::path dir = fresh_dir("broken");
    auto made = python(dir, kFixtures);
    ASSERT_EQ(made.status, 0) << made.output;
    struct Case {
        const char* file;
        const char* why;
    };
    // none.docx is never created, plain.doc is plain text, headless.docx lacks word/document.xml,
    // macro.dotm carries the macro-enabled template content type, and broken.docx has its body cut
    // at 200 characters.
    const Case cases[] = {
        {"none.docx", "no such file"},
        {"plain.doc", "not a zip archive"},
        {"headless.docx", "names no main document part"},
        {"macro.dotm", "not a Word document or template"},
        {"broken.docx", "not well-formed XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto doc = DocxDocument::open((dir / c.file).string());
        // Each open must fail with a message holding both the full path and the phrase given for
        // its case.
        ASSERT_FALSE(doc);
        EXPECT_NE(doc.error().message.find((dir / c.file).string()), std::string::npos) << doc.error().message;
        EXPECT_NE(doc.error().message.find(c.why), std::string::npos) << doc.error().message;
    }
}

// A document saved over a private file keeps the file's mode; saved through a symbolic link it
// replaces the file the link names, and the link stays a link. A new document gets the user's mode.
TEST(Docx, SavingOverADocumentKeepsItsModeAndItsLink) {
    fs::path dir = fresh_dir("keep-mode");
    fs::create_directories(dir / "store");
    // The older content is plain text, so a "PK" start after saving shows it was replaced by a zip
    // package.
    std::ofstream(dir / "store" / "report.docx") << "the user's older report";
    // The 0600 mode must survive every save below.
    ASSERT_EQ(::chmod((dir / "store" / "report.docx").c_str(), 0600), 0);
    // The link's target is relative, so it resolves against the link's own folder, dir.
    fs::create_symlink("store/report.docx", dir / "link.docx");
    // A default-constructed document has no template behind it and saves as a new document.
    DocxDocument doc;
    doc.type_text(L"新的", {});
    // Saving through the link and then directly must both land on the same stored file and leave
    // the link in place.
    for (const char* via : {"link.docx", "store/report.docx"}) {
        SCOPED_TRACE(via);
        ASSERT_TRUE(doc.save((dir / via).string()));
        EXPECT_TRUE(fs::is_symlink(dir / "link.docx"));
        struct stat st {};
        ASSERT_EQ(::stat((dir / "store" / "report.docx").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(read_file(dir / "store" / "report.docx").substr(0, 2), "PK");
        // Exactly one entry in store: the saved file, with no temporary file beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "store"), fs::directory_iterator()), 1);
    }
    // Under umask 022 a new file comes out 0644, as checked below. The previous mask is then put
    // back.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(doc.save((dir / "new.docx").string()));
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new.docx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(Docx, UnwritablePathsFailAndLeaveWhatWasThere) {
    fs::path dir = fresh_dir("unwritable");
    std::ofstream(dir / "file.txt") << "keep";
    // A folder named like a document: saving onto it must fail instead of replacing it.
    fs::create_directories(dir / "folder.docx");
    DocxDocument doc;
    // The three targets are a path under a regular file, a path under a missing folder, and the
    // folder itself.
    for (fs::path target : {dir / "file.txt" / "x.docx", dir / "missing" / "x.docx", dir / "folder.docx"}) {
        SCOPED_TRACE(target.string());
        auto saved = doc.save(target.string());
        ASSERT_FALSE(saved);
        EXPECT_NE(saved.error().message.find(target.string()), std::string::npos) << saved.error().message;
    }
    EXPECT_EQ(read_file(dir / "file.txt"), "keep");
    EXPECT_TRUE(fs::is_directory(dir / "folder.docx"));
    // Only file.txt and folder.docx remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);   // no temporary file left
    // Told not to replace, an existing file stays.
    auto kept = doc.save((dir / "file.txt").string(), platform::media::system_file_ops(), /*replace=*/false);
    // With replace false, an existing target fails with kFileExists and its contents stay.
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error().code, platform::media::kFileExists);
    EXPECT_EQ(read_file(dir / "file.txt"), "keep");
}

/// File operations of which the n-th fails; a failing write writes half its bytes first.
struct FailingOps : FileOps {
    // fail_at counts over all five operations together. At 0 nothing fails, because calls is at
    // least 1 when compared.
    int fail_at = 0, calls = 0;
    // Every call of any operation counts, and only the fail_at-th reports true.
    bool due() { return ++calls == fail_at; }
    platform::Result<int> create_temp(std::string& path) override {
        if (due()) return platform::fail("no room for " + path);
        return FileOps::create_temp(path);
    }
    platform::Result<void> write(int fd, std::span<const unsigned char> bytes, const std::string& path) override {
        // The half write leaves partial data in the temporary file, which the save must then
        // remove.
        if (due()) {
            (void)FileOps::write(fd, bytes.first(bytes.size() / 2), path);
            return platform::fail("disk full writing " + path);
        }
        return FileOps::write(fd, bytes, path);
    }
    platform::Result<void> sync(int fd, const std::string& path) override {
        if (due()) return platform::fail("i/o error syncing " + path);
        return FileOps::sync(fd, path);
    }
    platform::Result<void> close(int fd, const std::string& path) override {
        // The descriptor is still closed before the failure is reported, so the close-error path
        // is exercised without leaving the file open.
        if (due()) {
            (void)FileOps::close(fd, path);
            return platform::fail("i/o error closing " + path);
        }
        return FileOps::close(fd, path);
    }
    platform::Result<void> rename(const std::string& from, const std::string& to, bool replace) override {
        if (due()) return platform::fail("cannot rename " + from);
        return FileOps::rename(from, to, replace);
    }
};

TEST(Docx, ASaveFailingAtAnyFileOperationLeavesTheOldFileOrTheWholeNewOne) {
    fs::path dir = fresh_dir("failing");
    const fs::path target = dir / "table.docx";
    // The old file is a small document saved without failure. Its bytes are kept to compare
    // against after each failed save.
    DocxDocument old_doc;
    old_doc.type_text(L"旧文档", {});
    ASSERT_TRUE(old_doc.save(target.string()));
    const std::string old_bytes = read_file(target);

    // Big enough to be written in several pieces.
    DocxDocument doc;
    std::vector<double> widths(10, 40);
    // 1000 rows of 10 columns, each column 40 wide.
    int t = doc.add_table(1000, 10, widths, 0);
    // Texts that deflate poorly, so that the package is written in several pieces.
    std::uint64_t seed = 42;
    for (int r = 0; r < 1000; ++r)
        for (int c = 0; c < 10; ++c) {
            std::wstring text;
            for (int k = 0; k < 40; ++k) {
                // A linear congruential step. Its top four bits (seed >> 60, 0 to 15) pick a hex
                // digit, so the texts repeat from seed 42 yet deflate poorly.
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                text += L"0123456789abcdef"[seed >> 60];
            }
            doc.set_cell_text(t, r, c, text);
        }
    auto bytes = doc.package_bytes();
    ASSERT_TRUE(bytes);
    // More than 131,072 bytes (two 64 KiB blocks), so the package needs several write calls.
    ASSERT_GT(bytes->size(), 2u * 64 * 1024);

    // n is the operation made to fail and grows until a save completes without reaching it. Every
    // smaller n thus failed at some operation: creation, one of the writes, sync, close or rename.
    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE("failing operation " + std::to_string(n));
        FailingOps ops;
        ops.fail_at = n;
        auto saved = doc.save(target.string(), ops);
        // Whatever the outcome, only table.docx is in the folder: a failed save leaves no
        // temporary file.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);   // no temporary file left
        if (!saved) {
            EXPECT_NE(saved.error().message.find(target.string()), std::string::npos) << saved.error().message;
            // The old bytes stay intact even when the failure comes at the last step, the rename.
            EXPECT_EQ(read_file(target), old_bytes);
            continue;
        }
        EXPECT_GT(ops.calls, 0);
        // Fewer calls than n means the failing call was never reached.
        EXPECT_LT(ops.calls, n);   // no operation failed: the save is complete
        break;
    }
    // At least six operations: create, more than one write, sync, close and rename.
    EXPECT_GE(n, 6);   // create, several writes, sync, close, rename
    // The saved file has exactly the length package_bytes produced, so no half-written piece
    // remains in it.
    EXPECT_EQ(fs::file_size(target), bytes->size());
    // python-docx reading back the table's shape shows the whole file is a readable document.
    auto read = platform::run_command("/usr/bin/python3 -c \"import docx, sys; t = docx.Document(sys.argv[1]).tables[0]; "
                                      "print(len(t.rows), len(t.columns))\" " + q(target) + " 2>&1");
    EXPECT_EQ(read.output, "1000 10\n");
}

}  // namespace

/*
 * Exercises the file layer: CFile open modes, seeking, truncation and error causes, plus the
 * static Rename and Remove. It also covers ReplacingFile's write-then-replace behaviour, CMemFile
 * growth, CStdioFile line reading and writing, and exception messages sent through the message
 * hook. Errors come back in two ways: as a false return with the cause filled into a passed
 * CFileException, or as a thrown CFileException* that the catcher must Delete. The helpers read
 * and write raw bytes with the standard streams, so expected contents do not depend on the classes
 * under test.
 */
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kIdOk = 1;          // the answer of an OK button
constexpr UINT kIconStop = 0x10;  // a message box style

// TempDir ends in a path separator, so the name is simply appended to it.
CString temp_path(const char* name) { return CString(platform::win::widen(::testing::TempDir() + name)); }

// Reads the whole file as raw bytes; if the file cannot be opened, the stream fails and the result
// is an empty string.
std::string slurp(const CString& path) {
    std::ifstream in(platform::win::narrow(path.view()), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// next line runs.
void spit(const CString& path, const std::string& bytes) {
    std::ofstream(platform::win::narrow(path.view()), std::ios::binary) << bytes;
}

TEST(File, OpenModesAndFailures) {
    CString path = temp_path("file_modes.bin");
    spit(path, "0123456789");
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate));
        EXPECT_EQ(f.GetLength(), 10u);  // modeNoTruncate keeps the contents
        // Seek returns the new position: 10 minus 3 gives 7.
        EXPECT_EQ(f.Seek(-3, CFile::end), 7u);
        char buf[8] = {};
        // Only three bytes remain after position 7, so Read returns 3; the zero-filled buffer ends
        // "789" with a terminator.
        EXPECT_EQ(f.Read(buf, 8), 3u);
        EXPECT_STREQ(buf, "789");
        EXPECT_EQ(f.Read(buf, 8), 0u);
        // The write lands at position 10. SetLength(4) then cuts it off along with everything
        // after "0123".
        f.Write("ab", 2);
        f.SetLength(4);
        EXPECT_EQ(f.GetLength(), 4u);
        CFileStatus st;
        EXPECT_TRUE(f.GetStatus(st));
        EXPECT_EQ(st.m_size, 4u);
        EXPECT_EQ(f.GetFileName(), L"file_modes.bin");
    }
    // The file closes at the end of the scope, so its length on disk is the 4 bytes left by
    // SetLength.
    EXPECT_EQ(slurp(path), "0123");
    {
        // The constructor form throws on failure instead of returning false.
        CFile f(path, CFile::modeWrite);
        char c;
        try {
            // Reading from a file opened only for writing throws a CFileException* whose cause is
            // accessDenied.
            f.Read(&c, 1);
            ADD_FAILURE() << "read from a file opened for writing";
        } catch (CFileException* e) {
            EXPECT_EQ(e->m_cause, CFileException::accessDenied);
            e->Delete();
        }
    }
    {
        // modeCreate without modeNoTruncate empties the file, even though nothing is written.
        CFile f(path, CFile::modeCreate | CFile::modeWrite);  // truncates
    }
    EXPECT_EQ(slurp(path), "");

    // Each row pairs a path and open flags with the cause that Open must record.
    struct Case {
        const char* name;
        CString path;
        UINT flags;
        int cause;
    } cases[] = {
        {"missing file", temp_path("no_such_file.bin"), CFile::modeRead, CFileException::fileNotFound},
        {"missing folder", temp_path("no_such_dir/x.bin"), CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound},
        {"a folder", CString(platform::win::widen(::testing::TempDir())), CFile::modeRead, CFileException::accessDenied},
        {"empty name", CString(), CFile::modeRead, CFileException::badPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFile f;
        CFileException e;
        // With a CFileException passed in, Open records the cause there instead of throwing, and
        // the file stays closed.
        EXPECT_FALSE(f.Open(c.path, c.flags, &e));
        EXPECT_EQ(e.m_cause, c.cause);
        EXPECT_FALSE(f.IsOpen());
    }

    try {
        CFile f(temp_path("no_such_file.bin"), CFile::modeRead);
        ADD_FAILURE();
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        // The message names the file, so a user can tell which path failed.
        CString text = e->message();
        EXPECT_NE(text.Find(L"no_such_file.bin was not found"), -1);
        e->Delete();
    }
    CFile::Remove(path);
}

TEST(File, RenameRefusesToReplaceAndRemoveReportsMissingFiles) {
    CString a = temp_path("rename_a.txt"), b = temp_path("rename_b.txt");
    spit(a, "a");
    spit(b, "b");
    try {
        // Rename refuses to overwrite an existing target: it throws accessDenied and leaves b's
        // contents as they were.
        CFile::Rename(a, b);
        ADD_FAILURE();
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::accessDenied);
        e->Delete();
    }
    EXPECT_EQ(slurp(b), "b");
    CFile::Remove(b);
    // Once the target is gone, the same rename succeeds and b holds a's byte.
    CFile::Rename(a, b);
    EXPECT_EQ(slurp(b), "a");
    CFile::Remove(b);
    try {
        // Removing a file that no longer exists throws fileNotFound.
        CFile::Remove(b);
        ADD_FAILURE();
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        e->Delete();
    }
}

TEST(File, ReplacingFileLeavesTheTargetAloneUntilClose) {
    CString path = temp_path("replaced.dat");
    spit(path, "old contents");
    {
        // ReplacingFile writes somewhere else, and the named file only takes the new contents when
        // Close succeeds.
        platform::mfc::ReplacingFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        f.Write("new", 3);
        EXPECT_EQ(slurp(path), "old contents");  // still the old file while writing
        f.Close();
    }
    EXPECT_EQ(slurp(path), "new");
    {
        platform::mfc::ReplacingFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        f.Write("half", 4);
    }  // destroyed without Close: as if the writer failed half way
    // Destruction without Close throws away the half-written data, so the contents from the first
    // round stay.
    EXPECT_EQ(slurp(path), "new");
    std::string dir = ::testing::TempDir();
    // No temporary file named after the target may be left behind in the directory.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("replaced.dat.tmp"), std::string::npos);
    CFile::Remove(path);
}

TEST(File, MemFileGrowsAndRefusesWhenFixed) {
    CMemFile m;
    m.Write("abc", 3);
    // Seeking past the end and then writing grows the file and zero-fills the gap: 5 + 1 = 6
    // bytes, with byte 3 equal to 0.
    m.Seek(5, CFile::begin);
    m.Write("z", 1);
    EXPECT_EQ(m.GetLength(), 6u);
    EXPECT_EQ(m.data()[3], 0);
    BYTE fixed_bytes[2] = {1, 2};
    // A CMemFile over a caller's fixed buffer cannot grow. Writing 2 bytes at position 1 needs 3
    // bytes, so it throws CMemoryException and the length stays 2.
    CMemFile fixed(fixed_bytes, 2);
    fixed.Seek(1, CFile::begin);
    try {
        fixed.Write("xy", 2);
        ADD_FAILURE();
    } catch (CMemoryException* e) {
        e->Delete();
    }
    EXPECT_EQ(fixed.GetLength(), 2u);
}

TEST(File, StdioFileReadsAndWritesLines) {
    CString path = temp_path("lines.txt");
    // The lines end with CRLF, then a bare LF, then an empty line, and the last line has no
    // terminator.
    spit(path, "one\r\n\xC8\xD5\xD5\xD5\n\nlast");
    {
        CStdioFile f(path, CFile::modeRead | CFile::typeText);
        CString line;
        std::vector<std::wstring> lines;
        while (f.ReadString(line)) lines.push_back(line.str());
        // The two-byte sequences come back as two wide characters, with the CR and LF taken off.
        EXPECT_EQ(lines, (std::vector<std::wstring>{L"one", L"日照", L"", L"last"}));
    }
    {
        CStdioFile f(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString(L"a\n日\n");
    }
    // Text mode writes each newline as CR LF, and the wide character goes back to the same two
    // bytes that were read above.
    EXPECT_EQ(slurp(path), "a\r\n\xC8\xD5\r\n");
    // A UTF-16 little-endian byte order mark followed by "a", CR LF, "b". The explicit length of
    // 10 keeps the zero bytes in the string.
    spit(path, std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10));
    {
        // Without typeText, the byte order mark is still enough for the lines to be read as
        // UTF-16.
        CStdioFile f(path, CFile::modeRead);
        CString line;
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, L"a");
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, L"b");
        EXPECT_FALSE(f.ReadString(line));
    }
    CFile::Remove(path);
}

TEST(Exception, MessagesAndReportingThroughTheHook) {
    CFileException e(CFileException::diskFull, 28, L"out.dat");
    wchar_t small[8];
    UINT help = 99;
    // The buffer holds 8 characters: 7 of the message plus the terminator. The help context is set
    // to 0 even though it was preset to 99.
    EXPECT_TRUE(e.GetErrorMessage(small, 8, &help));
    EXPECT_EQ(std::wstring(small), L"Disk fu");  // cut to the buffer, terminated
    EXPECT_EQ(help, 0u);

    CString shown;
    UINT shown_type = 0;
    // The hook takes the place of the message box, and its return value is the button that
    // ReportError reports.
    platform::mfc::set_message_hook([&](const CString& text, UINT type) {
        shown = text;
        shown_type = type;
        return kIdOk;
    });
    EXPECT_EQ(e.ReportError(kIconStop), kIdOk);
    EXPECT_NE(shown.Find(L"out.dat"), -1);
    EXPECT_EQ(shown_type, kIconStop);
    // A CException built with FALSE has no message of its own, so the standard fallback text is
    // shown.
    CException plain(FALSE);
    plain.ReportError();
    EXPECT_EQ(shown, L"No error message is available.");
    // Clearing the hook is needed because the lambda captures locals by reference; a later report
    // through it would touch dead variables.
    platform::mfc::set_message_hook({});

    // Process turns any exception that is not an OLE one into E_UNEXPECTED, and returns an OLE
    // exception's own code.
    EXPECT_EQ(COleException::Process(&e), E_UNEXPECTED);
    COleException ole(DISP_E_TYPEMISMATCH);
    EXPECT_EQ(COleException::Process(&ole), DISP_E_TYPEMISMATCH);
}

}  // namespace

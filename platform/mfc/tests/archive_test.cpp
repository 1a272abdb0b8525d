/*
 * Stores values through CArchive into a growable CMemFile, checks the exact bytes against
 * hand-written layouts, then loads them back and compares the results. The helpers store,
 * bytes_of, delete_all and read_city_list are shared by the tests. store closes the archive before
 * it detaches the file, so the expected bytes include everything the archive buffered. The tests
 * cover the string, number and count formats, and object tags with class and object indexes and
 * schemas. They also check the error causes on truncated, malformed and randomly damaged input,
 * direction checks, a flush failure in the destructor reported through the message hook, and a
 * round trip through a disk file.
 */
#include "platform/mfc/archive.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/file.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Returned by the message hook that FlushFailureInTheDestructorIsShown installs.
constexpr int kIdOk = 1;          // the answer of an OK button

using Bytes = std::vector<BYTE>;

// A serializable object whose only data is its name, so a stored City is its tag followed by one
// string in wide form.
class City : public CObject {
    DECLARE_SERIAL(City)
public:
    City() = default;
    explicit City(const wchar_t* name) : name(name) {}
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << name; else ar >> name;
    }
    CString name;
};
// Schema 1 goes into each new class tag; a tag that carries schema 7 for City is refused with
// badSchema in the malformed-archive test.
IMPLEMENT_SERIAL(City, CObject, 1)

// Reads any of its schemas 1..3 and records which one it was given.
class Versioned : public CObject {
    DECLARE_SERIAL(Versioned)
public:
    // Stores nothing, so an archive of a Versioned holds only its class tag; on loading it records
    // the schema read from that tag.
    void Serialize(CArchive& ar) override {
        if (ar.IsLoading()) seen_schema = ar.GetObjectSchema();
    }
    UINT seen_schema = 0;
};
// The VERSIONABLE_SCHEMA flag lets a loader accept schemas below 3 and hand them to Serialize; a
// stored tag carries only 3, as the checks at the end of VersionableSchemaIsHandedToTheObject
// show.
IMPLEMENT_SERIAL(Versioned, CObject, VERSIONABLE_SCHEMA | 3)

class NotCity : public CObject {
    // Used only to be stored and then read where a City is required.
    DECLARE_SERIAL(NotCity)
};
IMPLEMENT_SERIAL(NotCity, CObject, 1)

template <class Fn>
Bytes store(Fn&& fn, int buf_size = 4096) {
    // Runs fn on a storing archive over a growable memory file and returns the file's bytes; a
    // small buf_size makes long data cross many buffer flushes.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, buf_size);
        fn(ar);
        // Close writes the archive's buffered bytes into the file before Detach takes them.
        ar.Close();
    }
    return file.Detach();
}

// Each value is cast to BYTE, so the tables can mix hex numbers and character literals.
Bytes bytes_of(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(static_cast<BYTE>(v));
    return b;
}

// Frees the objects of a loaded list; an object read through back-references appears more than once.
void delete_all(CObList& list) {
    // The set keeps each pointer once, so an object that appears several times through
    // back-references is deleted exactly once.
    std::set<CObject*> owned;
    while (!list.IsEmpty()) owned.insert(list.RemoveHead());
    for (CObject* ob : owned) delete ob;
}

// A wide string is stored as the marker FF FE FF, then a length in UTF-16 units, then two
// little-endian bytes per unit; narrow input is stored in the same wide form.
TEST(Archive, StringsUseTheWideFormWithGrowingLengthPrefix) {
    EXPECT_EQ(store([](CArchive& ar) { ar << CString(L"AB"); }), bytes_of({0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0x42, 0x00}));
    EXPECT_EQ(store([](CArchive& ar) { ar << CString(); }), bytes_of({0xFF, 0xFE, 0xFF, 0x00}));
    EXPECT_EQ(store([](CArchive& ar) { ar << "AB"; }), bytes_of({0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0x42, 0x00}));

    struct Case {
        const char* name;
        int length;
        Bytes prefix;
    } cases[] = {
        {"254 units: one length byte", 254, bytes_of({0xFF, 0xFE, 0xFF, 0xFE})},
        {"255 units: FF + u16", 255, bytes_of({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},
        {"300 units: FF + u16", 300, bytes_of({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01})},
        {"0xFFFD units: last u16 form", 0xFFFD, bytes_of({0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF})},
        {"0xFFFE units: FF FFFF + u32", 0xFFFE, bytes_of({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With 300 units the stored size is 6 prefix bytes plus 600 text bytes, and 300 is 0x012C,
        // hence 2C 01 after the FF.
        CString s(L'x', c.length);
        // A 128-byte buffer is much smaller than these strings, so both writing and reading cross
        // many flushes and refills.
        Bytes b = store([&](CArchive& ar) { ar << s; }, /*buf_size=*/128);
        ASSERT_EQ(b.size(), c.prefix.size() + 2 * static_cast<size_t>(c.length));
        EXPECT_EQ(Bytes(b.begin(), b.begin() + static_cast<long>(c.prefix.size())), c.prefix);
        CMemFile in(b.data(), static_cast<UINT>(b.size()));
        CArchive ar(&in, CArchive::load, 128);
        CString back;
        ar >> back;
        EXPECT_EQ(back, s);
    }
}

TEST(Archive, ReadsNarrowStringsAndSupplementaryCharacters) {
    // The narrow form: a length in bytes and GBK text ("日照").
    Bytes narrow = bytes_of({0x04, 0xC8, 0xD5, 0xD5, 0xD5, 0xFF, 0x03, 0x00, 'a', 'b', 'c'});
    // The first string is a length byte 04 and four bytes; the second uses FF then a u16 length of
    // 3, followed by 'abc'.
    CMemFile in(narrow.data(), static_cast<UINT>(narrow.size()));
    CArchive ar(&in, CArchive::load);
    CString a, b;
    ar >> a >> b;
    EXPECT_EQ(a, L"日照");
    EXPECT_EQ(b, L"abc");

    // A character above U+FFFF counts as two UTF-16 units.
    Bytes wide = store([](CArchive& out) { out << CString(L"\U0001F600"); });
    // The length byte 02 counts UTF-16 units, not characters.
    EXPECT_EQ(wide, bytes_of({0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE}));
    CMemFile back_in(wide.data(), static_cast<UINT>(wide.size()));
    CArchive back(&back_in, CArchive::load);
    CString smiley;
    back >> smiley;
    EXPECT_EQ(smiley, L"\U0001F600");

    // An unpaired surrogate, which UTF-16 files written elsewhere may hold, reads as U+FFFD.
    Bytes lone = bytes_of({0xFF, 0xFE, 0xFF, 0x02, 0x00, 0xD8, 'x', 0x00});
    // Length 2 covers the lone unit and 'x'; only the bad unit is replaced, so the following
    // character is kept.
    CMemFile lone_in(lone.data(), static_cast<UINT>(lone.size()));
    CArchive lone_ar(&lone_in, CArchive::load);
    CString replaced;
    lone_ar >> replaced;
    EXPECT_EQ(replaced, L"\xFFFDx");
}

// Each value is written in its own width, lowest byte first: int -2 takes four bytes FE FF FF FF,
// the double takes eight, the float four, and bool one byte.
TEST(Archive, NumbersAreLittleEndian) {
    Bytes b = store([](CArchive& ar) {
        ar << static_cast<BYTE>(1) << static_cast<WORD>(0x0203) << static_cast<int>(-2) << static_cast<DWORD>(0x04050607u)
           << 1.5 << 0.25f << static_cast<LONGLONG>(-1) << true;
    });
    EXPECT_EQ(b, bytes_of({0x01, 0x03, 0x02, 0xFE, 0xFF, 0xFF, 0xFF, 0x07, 0x06, 0x05, 0x04,
                           0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0x80, 0x3E,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
    CMemFile in(b.data(), static_cast<UINT>(b.size()));
    CArchive ar(&in, CArchive::load);
    BYTE by;
    WORD w;
    int i;
    DWORD d;
    double x;
    float f;
    LONGLONG ll;
    bool flag;
    ar >> by >> w >> i >> d >> x >> f >> ll >> flag;
    EXPECT_EQ(by, 1);
    EXPECT_EQ(w, 0x0203);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(d, 0x04050607u);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(ll, -1);
    EXPECT_TRUE(flag);
}

// The layout is a WORD count, then per element either FF FF with schema and class name for a new
// class, 0x8000 or'ed with a class index for a known class, a plain object index for a
// back-reference, or 0 for null. Indexes are shared: the class takes 1, then each new object takes
// the next one.
TEST(Archive, ObjectListWritesClassOnceThenClassReference) {
    City a(L"A"), b(L"B");
    CObList list;
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&a);        // the same object again: a back-reference
    list.AddTail(static_cast<CObject*>(nullptr));  // the null tag
    Bytes bytes = store([&](CArchive& ar) { list.Serialize(ar); });

    Bytes want = bytes_of({0x04, 0x00,                                  // count
                           0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00, 'C', 'i', 't', 'y',  // new class, schema 1 (index 1)
                           0xFF, 0xFE, 0xFF, 0x01, 'A', 0x00,          // object a (index 2)
                           0x01, 0x80,                                  // class index 1 again
                           0xFF, 0xFE, 0xFF, 0x01, 'B', 0x00,          // object b (index 3)
                           0x02, 0x00,                                  // object index 2
                           0x00, 0x00});                                // null
    EXPECT_EQ(bytes, want);

    // The same bytes are loaded with two buffer sizes, and both must give the same list.
    for (int buf_size : {4096, 128}) {
        SCOPED_TRACE(buf_size);
        CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&in, CArchive::load, buf_size);
        CObList back;
        back.Serialize(ar);
        ASSERT_EQ(back.GetCount(), 4);
        POSITION p = back.GetHeadPosition();
        auto* first = static_cast<City*>(back.GetNext(p));
        auto* second = static_cast<City*>(back.GetNext(p));
        // The back-reference resolves to the same object as the first element, so only first and
        // second are deleted below.
        EXPECT_EQ(back.GetNext(p), first);
        EXPECT_EQ(back.GetNext(p), nullptr);
        ASSERT_TRUE(first->IsKindOf(RUNTIME_CLASS(City)));
        EXPECT_EQ(first->name, L"A");
        EXPECT_EQ(second->name, L"B");
        delete first;
        delete second;
    }
}

TEST(Archive, IndexesAbove7FFEUseTheBigTagForm) {
    // 0x7FFF objects of one class take indexes 2..0x8000; a reference to the last one needs the
    // 7F FF + u32 form.
    std::vector<std::unique_ptr<City>> cities;
    CObList list;
    for (int i = 0; i < 0x7FFF; ++i) {
        cities.push_back(std::make_unique<City>());
        list.AddTail(cities.back().get());
    }
    // The last object again, stored as a back-reference to index 0x8000.
    list.AddTail(cities.back().get());
    Bytes bytes = store([&](CArchive& ar) { list.Serialize(ar); });
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 2), bytes_of({0x00, 0x80}));  // count 0x8000 fits a WORD
    // FF 7F is 0x7FFF, the marker for the big form, followed by a u32 index 0x8000; a WORD tag
    // can't carry it because its high bit marks a class index.
    EXPECT_EQ(Bytes(bytes.end() - 6, bytes.end()), bytes_of({0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}));

    CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&in, CArchive::load);
    CObList back;
    back.Serialize(ar);
    ASSERT_EQ(back.GetCount(), 0x8000);
    // Element 0x7FFE is the last new object read, index 0x8000 in the archive's numbering.
    EXPECT_EQ(back.GetTail(), back.GetAt(back.FindIndex(0x7FFE)));
    back.RemoveTail();
    delete_all(back);
}

// A count up to 0xFFFE takes one WORD; 0xFFFF and above take FF FF plus a u32, e.g. 0x12345
// becomes FF FF 45 23 01 00.
TEST(Archive, CountsAbove0xFFFEUseTheLongForm) {
    Bytes b = store([](CArchive& ar) {
        ar.WriteCount(0xFFFE);
        ar.WriteCount(0xFFFF);
        ar.WriteCount(0x12345);
    });
    EXPECT_EQ(b, bytes_of({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}));
    CMemFile in(b.data(), static_cast<UINT>(b.size()));
    CArchive ar(&in, CArchive::load);
    EXPECT_EQ(ar.ReadCount(), 0xFFFEu);
    EXPECT_EQ(ar.ReadCount(), 0xFFFFu);
    EXPECT_EQ(ar.ReadCount(), 0x12345u);
}

TEST(Archive, VersionableSchemaIsHandedToTheObject) {
    // Written by an older program with schema 2.
    Bytes b = bytes_of({0xFF, 0xFF, 0x02, 0x00, 0x09, 0x00, 'V', 'e', 'r', 's', 'i', 'o', 'n', 'e', 'd'});
    CMemFile in(b.data(), static_cast<UINT>(b.size()));
    CArchive ar(&in, CArchive::load);
    // ReadObject checks that the loaded class is a Versioned; the unique_ptr owns the new object.
    std::unique_ptr<CObject> ob(ar.ReadObject(RUNTIME_CLASS(Versioned)));
    EXPECT_EQ(static_cast<Versioned*>(ob.get())->seen_schema, 2u);

    // Our own store writes the schema without the flag.
    Versioned v;
    Bytes ours = store([&](CArchive& out) { out << &v; });
    // Bytes 0 and 1 are the FF FF new-class tag; bytes 2 and 3 are the schema WORD, 3 with no flag
    // bits.
    EXPECT_EQ(ours[2], 0x03);
    EXPECT_EQ(ours[3], 0x00);
}

// Reads `bytes` as a list of City objects and returns the archive exception's cause, or -1 when
// the read succeeded. Objects read before the failure are freed.
int read_city_list(const Bytes& bytes, CString* message = nullptr) {
    CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&in, CArchive::load, 128);
    CObList list;
    int cause = -1;
    try {
        list.Serialize(ar);
        // Reading a trailing string after the list covers the string that the truncation and
        // damage tests append after the list.
        CString tail;
        ar >> tail;
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        if (message) *message = e->message();
        e->Delete();
    }
    delete_all(list);
    return cause;
}

// Every proper prefix of a valid archive, including the empty one, must fail with endOfFile and no
// other cause. The non-ASCII name and the 300-unit tail make cuts land inside both the one-byte
// and the FF plus u16 length forms.
TEST(Archive, EveryTruncationRaisesEndOfFile) {
    City a(L"日照分析"), b(L"B");
    CObList list;
    list.AddTail(&a);
    list.AddTail(&b);
    Bytes full = store([&](CArchive& ar) {
        list.Serialize(ar);
        ar << CString(L'z', 300);
    });
    ASSERT_EQ(read_city_list(full), -1);
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        // An exact-size copy so that AddressSanitizer sees any read past the end.
        Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
        EXPECT_EQ(read_city_list(cut), CArchiveException::endOfFile);
    }
}

// Each case is a whole archive read as a list of City objects, with the expected cause and a
// fragment of the exception's message.
TEST(Archive, MalformedArchivesRaiseClearErrors) {
    struct Case {
        const char* name;
        Bytes bytes;
        int cause;
        const wchar_t* detail;
    } cases[] = {
        {"unknown class", bytes_of({0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x03, 0x00, 'B', 'a', 'd'}), CArchiveException::badClass,
         L"offset 2: unknown class \"Bad\""},
        {"class name too long", bytes_of({0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x10}), CArchiveException::badClass,
         L"class name of 4096 bytes"},
        {"class reference before any class", bytes_of({0x01, 0x00, 0x05, 0x80}), CArchiveException::badIndex, L"class index 5"},
        {"object reference past the objects read", bytes_of({0x01, 0x00, 0x09, 0x00}), CArchiveException::badIndex,
         L"object index 9"},
        {"class index used as an object", bytes_of({0x02, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00, 'C', 'i', 't', 'y', 0x00,
                                                    0x01, 0x00}),
         CArchiveException::badIndex, L"object index 1"},
        {"schema from a newer program", bytes_of({0x01, 0x00, 0xFF, 0xFF, 0x07, 0x00, 0x04, 0x00, 'C', 'i', 't', 'y'}),
         CArchiveException::badSchema, L"schema 7"},
        {"string length far past the end",
         bytes_of({0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00, 'C', 'i', 't', 'y', 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF,
                   0xF0, 0xFF, 0xFF, 0x7F, 'x', 0x00}),
         CArchiveException::endOfFile, L"the archive ends after 2 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CString message;
        EXPECT_EQ(read_city_list(c.bytes, &message), c.cause);
        // The message is converted to narrow text only for gtest's failure output.
        EXPECT_NE(message.Find(c.detail), -1) << platform::win::narrow(message.view());
    }

    // A list that must hold Cities but holds another class.
    NotCity other;
    // The stored NotCity must be refused with badClass when it is read as a City; the delete and
    // ADD_FAILURE run only if no exception is thrown.
    Bytes wrong = store([&](CArchive& ar) { ar << &other; });
    CMemFile in(wrong.data(), static_cast<UINT>(wrong.size()));
    CArchive ar(&in, CArchive::load);
    try {
        City* city = nullptr;
        ar >> city;
        delete city;
        ADD_FAILURE() << "expected an archive exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::badClass);
        e->Delete();
    }
}

TEST(Archive, DamagedCopiesNeverCrash) {
    // Seeded byte flips of a valid archive: each read either succeeds or throws an archive
    // exception (run under AddressSanitizer to see that nothing is read out of bounds).
    City a(L"日照"), b(L"B");
    CObList list;
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&a);
    Bytes valid = store([&](CArchive& ar) {
        list.Serialize(ar);
        ar << CString(L'q', 40);
    });
    // A fixed seed makes every round reproducible; each round overwrites one to three bytes at
    // random positions.
    std::mt19937 rng(42);
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = valid;
        int flips = 1 + static_cast<int>(rng() % 3);
        for (int f = 0; f < flips; ++f) damaged[rng() % damaged.size()] = static_cast<BYTE>(rng());
        // rng() % size is at most size - 1, so every fourth copy is cut by at least one byte,
        // possibly down to zero.
        if (round % 4 == 0) damaged.resize(rng() % damaged.size());
        int cause = read_city_list(damaged);
        // A failure must carry one of the archive's own causes, from genericException through
        // badSchema.
        EXPECT_TRUE(cause == -1 || (cause >= CArchiveException::genericException && cause <= CArchiveException::badSchema))
            << "round " << round << " cause " << cause;
    }
}

// Reading from an archive opened for storing raises the writeOnly cause.
TEST(Archive, DirectionIsChecked) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    int v = 0;
    try {
        ar >> v;
        ADD_FAILURE();
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
        e->Delete();
    }
}

// The 8-byte double stays in the archive's buffer until the destructor flushes it into a 2-byte
// file that can't grow. The destructor reports the failure through the message hook; had it
// thrown, leaving the scope would terminate the test.
TEST(Archive, FlushFailureInTheDestructorIsShown) {
    CString shown;
    platform::mfc::set_message_hook([&](const CString& text, UINT) {
        shown = text;
        return kIdOk;
    });
    BYTE fixed[2] = {};
    CMemFile file(fixed, sizeof fixed);  // cannot grow
    {
        CArchive ar(&file, CArchive::store);
        ar << 1.0;  // 8 bytes, written when the archive goes away
    }
    // The hook is removed before the check, so later tests see no hook.
    platform::mfc::set_message_hook({});
    EXPECT_EQ(shown, L"Out of memory.");
}

// A 16-byte buffer makes the 800 bytes of doubles pass through many flushes and refills of the
// disk file.
TEST(Archive, WorksOverADiskFile) {
    std::string path = ::testing::TempDir() + "archive_test.dat";
    CString wpath(platform::win::widen(path));
    {
        CFile f(wpath, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store, 16);
        ar << CString(L"设置") << 42;
        for (int i = 0; i < 100; ++i) ar << static_cast<double>(i);
    }  // the archive's destructor flushes
    // Reopened only after the writing CFile and its archive have been closed at the end of the
    // scope above.
    CFile f(wpath, CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&f, CArchive::load, 16);
    CString s;
    int n;
    ar >> s >> n;
    EXPECT_EQ(s, L"设置");
    EXPECT_EQ(n, 42);
    double last = 0;
    for (int i = 0; i < 100; ++i) ar >> last;
    EXPECT_EQ(last, 99.0);
    // At the end of the file Read returns 0 instead of throwing.
    EXPECT_EQ(ar.Read(&n, 4), 0u);
    CFile::Remove(wpath);
}

}  // namespace

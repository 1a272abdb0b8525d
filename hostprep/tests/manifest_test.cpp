// Manifest removal on executables built by the MinGW toolchains, checked by pefile and wrestool, and
// the PE reader on broken and hostile copies of them.
#include "hostprep/flow.h"
#include "hostprep/manifest.h"
#include "hostprep/pe_image.h"
#include "hostprep/resources.h"
#include "pe_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace hostprep {
namespace {

using namespace hostprep::testing;

// Runs compare_pe.py from the test data folder under python3 on both paths and returns what it
// printed, errors included; callers count only exactly "OK\n" as agreement, so any other text
// fails the check and appears in the failure message.
std::string compare_with_pefile(const std::string& before, const std::string& after) {
    auto r = run("/usr/bin/python3 " + quoted(std::string(SUITE_TEST_DATA_DIR) + "/compare_pe.py") +
                 " " + quoted(before) + " " + quoted(after));
    return r.output;
}

// For each toolchain, the manifest is removed from one built fixture and the result is checked
// against two outside readers: pefile must find the rest of the file unchanged, and wrestool must
// still list the other resource types.
TEST(ManifestRemoval, LeavesEverythingElseAsPefileAndWrestoolSeeIt) {
    for (const char* triplet : kTriplets) {
        SCOPED_TRACE(triplet);
        const std::string original = build_executable(triplet, standard_rc());
        const std::string exe = scratch_dir() + "/acad.exe";
        // The built fixture sits in a cache that other tests read, so only a copy in a scratch
        // folder is rewritten in place.
        copy(original, exe);
        // value_or(false) turns a read error into a failed precondition instead of a dereference
        // of an empty result.
        ASSERT_EQ(HasManifest(exe).value_or(false), true);

        auto removed = RemoveManifest(exe, kApplicationManifest);
        ASSERT_TRUE(removed) << removed.error().message;
        EXPECT_EQ(compare_with_pefile(original, exe), "OK\n");
        // value_or(true) makes a read error on the rewritten file fail this check as well.
        EXPECT_EQ(HasManifest(exe).value_or(true), false);

        auto listed = run("wrestool -l " + quoted(exe));
        EXPECT_EQ(listed.status, 0) << listed.output;
        // Types 3, 14, 6 and 16 are the icon, group icon, string table and version resources, and
        // 24 is the manifest. The trailing space stops a short number from matching the start of a
        // longer one, such as "--type=1" inside "--type=14".
        for (const char* kind : {"--type=3 ", "--type=14 ", "--type=6 ", "--type=16 "})
            EXPECT_NE(listed.output.find(kind), std::string::npos) << kind << " in\n" << listed.output;
        EXPECT_EQ(listed.output.find("--type=24 "), std::string::npos) << listed.output;

        // A second run finds nothing to do and leaves the file alone.
        const auto after = read_bytes(exe);
        auto again = RemoveManifest(exe, kApplicationManifest);
        // The second attempt must fail with kNoManifest, and the byte comparison below shows that
        // nothing was written.
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().code, kNoManifest);
        EXPECT_EQ(read_bytes(exe), after);
    }
}

TEST(ManifestRemoval, RemovesEveryLanguageOfNameOneAndKeepsOtherManifests) {
    // LANGUAGE 4, 2 gives language id (2 << 10) | 4 = 0x804, so manifest 1 exists in languages 0
    // and 0x804 and manifest 2 in 0x804 only. The first line of standard_rc, its own manifest
    // entry, is cut off.
    const std::string rc = "LANGUAGE 0, 0\n1 24 \"app.manifest\"\n"
                           "LANGUAGE 4, 2\n1 24 \"app.manifest\"\n2 24 \"app.manifest\"\n" +
                           standard_rc().substr(standard_rc().find('\n') + 1);
    for (const char* triplet : kTriplets) {
        SCOPED_TRACE(triplet);
        const std::string original = build_executable(triplet, rc);
        const auto bytes = read_bytes(original);
        std::vector<std::uint16_t> languages;
        // The in-memory form fills `languages` with the language of each removed copy of name 1;
        // the expected order is 0 and then 0x804.
        auto rewritten = remove_manifest(bytes, kApplicationManifest, &languages);
        ASSERT_TRUE(rewritten) << rewritten.error().message;
        EXPECT_EQ(languages, (std::vector<std::uint16_t>{0, 0x804}));

        const std::string exe = scratch_dir() + "/multi.exe";
        write_bytes(exe, *rewritten);
        EXPECT_EQ(compare_with_pefile(original, exe), "OK\n");  // manifest 2 among the kept ones
        // Only name 2 may remain under type 24.
        auto listed = run("wrestool -l --type=24 " + quoted(exe));
        EXPECT_NE(listed.output.find("--name=2 "), std::string::npos) << listed.output;
        EXPECT_EQ(listed.output.find("--name=1 "), std::string::npos) << listed.output;
    }
}

// Builds a damaged tree by hand and writes it over the resource section of the 64-bit fixture,
// then checks that every RT_MANIFEST type entry loses name 1.
TEST(ManifestRemoval, ClearsEveryDirectoryOfARepeatedManifestType) {
    // A damaged tree that lists RT_MANIFEST twice: one entry with manifest 1 and another with
    // manifests 1 and 2. Both copies of 1 go; manifest 2 and its directory stay.
    const auto bytes = read_bytes(build_executable(kTriplets[1], standard_rc()));
    const auto pe = *read_pe_image(bytes);
    const std::uint32_t rva = pe.data_directories[kResourceDirectory].rva;
    const Section& s = *pe.section_at_rva(rva);
    // The tree is read only within the raw size of the section that holds the resource directory's
    // RVA.
    auto tree = *read_resources(bytes, pe, rva, s.raw_size);
    auto manifest = std::find_if(tree.children.begin(), tree.children.end(),
                                 [](const ResourceNode& c) { return c.id.is(RT_MANIFEST); });
    ASSERT_NE(manifest, tree.children.end());
    ResourceNode second = *manifest;
    // The duplicate's leaves get their own four bytes of data, so the two type entries do not
    // share their contents.
    for (auto& lang : second.children.front().children) lang.data = {'<', 'a', '/', '>'};
    ResourceNode name2 = second.children.front();
    name2.id.number = 2;
    second.children.push_back(name2);
    tree.children.push_back(second);
    const auto section = write_resources(tree, rva, 8);
    // The new tree must fit in the space the section already has, because it is copied in without
    // moving anything after it.
    ASSERT_LE(section.size(), s.raw_size);
    auto image = bytes;
    std::copy(section.begin(), section.end(), image.begin() + s.raw_offset);
    // Offset 8 of a section header is its virtual size, and offset 4 of a data directory entry (8
    // bytes each) is its size. Both are set to the new tree's length so readers see the same
    // extent.
    put_u32(image, s.header_offset + 8, static_cast<std::uint32_t>(section.size()));
    put_u32(image, pe.data_directories_offset + 8 * kResourceDirectory + 4,
            static_cast<std::uint32_t>(section.size()));

    std::vector<std::uint16_t> languages;
    auto removed = remove_manifest(image, kApplicationManifest, &languages);
    ASSERT_TRUE(removed) << removed.error().message;
    // The standard script gives manifest 1 a single language, so one removal per copy of the type
    // entry makes two.
    EXPECT_EQ(languages.size(), 2u);
    EXPECT_EQ(has_manifest(*removed).value_or(true), false);
    auto after = *read_resources(*removed, *read_pe_image(*removed), rva, s.raw_size);
    int manifest_types = 0;
    for (const auto& type : after.children)
        if (type.id.is(RT_MANIFEST)) {
            ++manifest_types;
            // The type entry that held only name 1 must be gone altogether: an empty one kept here
            // would fail this size check.
            ASSERT_EQ(type.children.size(), 1u);
            EXPECT_TRUE(type.children[0].id.is(2));
        }
    EXPECT_EQ(manifest_types, 1);
}

// The stripped copy must start and print exactly as the original. kProgram prints the string with
// id 1 and table[3], giving "hello 4", and returns 2 if the string table can no longer be loaded.
// WINEDEBUG=-all keeps wine's own diagnostics out of the compared output.
TEST(ManifestRemoval, ResultStartsAsBeforeUnderWine) {
    if (!have_program("wine")) GTEST_SKIP() << "wine is not installed; the run check is skipped";
    for (const char* triplet : kTriplets) {
        SCOPED_TRACE(triplet);
        const std::string original = build_executable(triplet, standard_rc());
        const std::string exe = scratch_dir() + "/run.exe";
        copy(original, exe);
        ASSERT_TRUE(RemoveManifest(exe, kApplicationManifest));
        auto before = run("WINEDEBUG=-all wine " + quoted(original));
        auto after = run("WINEDEBUG=-all wine " + quoted(exe));
        EXPECT_EQ(before.status, 0) << before.output;
        EXPECT_EQ(after.status, before.status) << after.output;
        EXPECT_EQ(after.output, before.output);
    }
}

TEST(PeChecksum, MatchesTheLinkersChecksum) {
    // MinGW's linker stores the checksum; ours must agree with it on the untouched file.
    for (const char* triplet : kTriplets) {
        SCOPED_TRACE(triplet);
        const auto bytes = read_bytes(build_executable(triplet, standard_rc()));
        auto pe = read_pe_image(bytes);
        ASSERT_TRUE(pe) << pe.error().message;
        // A zero checksum would mean the linker stored none, and the comparison below would then
        // test nothing.
        ASSERT_NE(pe->checksum, 0u);
        EXPECT_EQ(pe_checksum(bytes, pe->checksum_offset), pe->checksum);
    }
}

// Offsets of the resource tree of the 32-bit fixture, for patching hostile copies.
struct TreeOffsets {
    std::size_t root = 0;        // file offset of the root directory table
    std::size_t first_leaf = 0;  // file offset of the first data entry (type / name / language)
};

// Follows the first entry at each of the three levels (type, name, language). A directory table
// has a 16-byte header, and an entry's second word, at +4, holds the target's offset from the
// root, with the high bit marking a subdirectory. The third hop lands on a data entry, whose first
// word is the data RVA and whose second is its size.
TreeOffsets find_tree(const std::vector<std::uint8_t>& b) {
    auto pe = read_pe_image(b);
    EXPECT_TRUE(pe);
    const std::uint32_t rva = pe->data_directories[kResourceDirectory].rva;
    TreeOffsets t;
    // 16 bytes must map, enough for the root directory's header.
    t.root = *pe->file_offset(rva, 16, b.size());
    std::size_t dir = t.root;
    for (int level = 0; level < 3; ++level) {
        const std::uint32_t target = get_u32(b, dir + 16 + 4);
        dir = t.root + (target & 0x7FFFFFFF);
    }
    t.first_leaf = dir;
    return t;
}

// Each case damages one field of the 32-bit fixture. has_manifest must refuse with kBrokenImage
// and with a message that contains the expected text, and remove_manifest must refuse with the
// same code.
TEST(PeReader, RefusesHostileAndBrokenImagesNamingThePlace) {
    const auto good = read_bytes(build_executable(kTriplets[0], standard_rc()));
    const TreeOffsets tree = find_tree(good);
    const auto pe = *read_pe_image(good);
    using Patch = void (*)(std::vector<std::uint8_t>&, const TreeOffsets&, const PeImage&);
    // In the patches, 0x3C is the DOS header's PE header offset, pe_offset + 6 the section count,
    // header_offset + 20 a section's raw data pointer, and data_directories_offset + 16 the RVA of
    // directory 2, the resources. In the tree, root + 14 is the ID entry count, root + 16 and root
    // + 20 are the first entry's name and offset words, and 0x80000000 points a subdirectory back
    // at offset 0, the root itself.
    struct Case {
        const char* name;
        Patch patch;
        const char* expected;  // part of the message
    } cases[] = {
        {"empty file", [](auto& b, auto&, auto&) { b.clear(); }, "no MZ header"},
        {"text file", [](auto& b, auto&, auto&) { b.assign({'h', 'i', '\n'}); }, "no MZ header"},
        {"PE header offset past the end",
         [](auto& b, auto&, auto&) { put_u32(b, 0x3C, static_cast<std::uint32_t>(b.size())); },
         "past the end of the file"},
        {"PE signature missing", [](auto& b, auto&, auto& p) { b[p.pe_offset] = 'X'; }, "no PE signature"},
        {"optional header magic", [](auto& b, auto&, auto& p) { put_u16(b, p.optional_header_offset, 0x107); },
         "unknown optional header magic"},
        {"too many data directories",
         [](auto& b, auto&, auto& p) {
             // The word before the first directory is the directory count; 0x1000 entries of 8
             // bytes each cannot fit in the optional header.
             put_u32(b, p.data_directories_offset - 4, 0x1000);
         }, "data directories do not fit"},
        {"section count past the end",
         [](auto& b, auto&, auto& p) { put_u16(b, p.pe_offset + 6, 0xFFFF); }, "section table"},
        {"section raw data past the end",
         [](auto& b, auto&, auto& p) { put_u32(b, p.sections.back().header_offset + 20, 0x7FFFFFF0); },
         "raw data ends at"},
        {"resource directory in no section",
         [](auto& b, auto&, auto& p) { put_u32(b, p.data_directories_offset + 16, 0x7FFF0000); },
         "lies in no section"},
        {"directory entry loops to the root",
         [](auto& b, auto& t, auto&) { put_u32(b, t.root + 16 + 4, 0x80000000u); }, "reached twice"},
        {"entry count past the resources",
         [](auto& b, auto& t, auto&) { put_u16(b, t.root + 14, 0xFFFF); }, "entries run past"},
        {"name offset past the resources",
         [](auto& b, auto& t, auto&) { put_u32(b, t.root + 16, 0xFFFFFFF0u); }, "resource name at"},
        {"data size past the file",
         [](auto& b, auto& t, auto&) { put_u32(b, t.first_leaf + 4, 0x7FFFFFFF); }, "data adds up"},
        {"data in no section",
         [](auto& b, auto& t, auto&) { put_u32(b, t.first_leaf, 0xFFFFFF00u); }, "lies in no section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        c.patch(bytes, tree, pe);
        auto has = has_manifest(bytes);
        ASSERT_FALSE(has);
        EXPECT_EQ(has.error().code, kBrokenImage);
        EXPECT_NE(has.error().message.find(c.expected), std::string::npos) << has.error().message;
        auto removed = remove_manifest(bytes);
        ASSERT_FALSE(removed);
        EXPECT_EQ(removed.error().code, kBrokenImage);
    }
}

// Both layouts still read correctly, as the has_manifest precondition below shows, but
// remove_manifest must refuse them with kUnsupported and name the reason.
TEST(ManifestRemoval, RefusesLayoutsItCannotRewriteSafely) {
    const auto good = read_bytes(build_executable(kTriplets[1], standard_rc()));
    const auto pe = *read_pe_image(good);
    const std::uint32_t rva = pe.data_directories[kResourceDirectory].rva;
    const std::size_t rsrc_header = pe.section_at_rva(rva)->header_offset;
    using Patch = void (*)(std::vector<std::uint8_t>&, const PeImage&, std::uint32_t, std::size_t);
    // In the first case, data directory 6's RVA (data_directories_offset + 8 * 6) is pointed 0x40
    // bytes into the resource tree, so that other data shares the section.
    struct Case {
        const char* name;
        Patch patch;
        const char* expected;
    } cases[] = {
        {"another table inside the resource section",
         [](auto& b, auto& p, auto rva, auto) { put_u32(b, p.data_directories_offset + 8 * 6, rva + 0x40); },
         "data directory 6"},
        {"resources after other data in their section",
         [](auto& b, auto&, auto rva, auto header) {
             // The section starts 16 bytes earlier in memory and in the file; the tree stays put.
             put_u32(b, header + 8, get_u32(b, header + 8) + 0x10);
             // Offsets 8, 12, 16 and 20 are the virtual size, virtual address, raw size and raw
             // data pointer. With a tree at RVA 0x5000 and file offset 0x2400, for example, the
             // section now starts at 0x4FF0 and 0x23F0, and the tree still maps to 0x2400.
             put_u32(b, header + 12, rva - 0x10);
             put_u32(b, header + 16, get_u32(b, header + 16) + 0x10);
             put_u32(b, header + 20, get_u32(b, header + 20) - 0x10);
         },
         "rather than at its start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        c.patch(bytes, pe, rva, rsrc_header);
        ASSERT_TRUE(has_manifest(bytes).value_or(false));
        auto removed = remove_manifest(bytes);
        ASSERT_FALSE(removed);
        EXPECT_EQ(removed.error().code, kUnsupported);
        EXPECT_NE(removed.error().message.find(c.expected), std::string::npos) << removed.error().message;
    }
}

TEST(PeReader, EveryTruncationIsRefused) {
    // The last section's data reaches the end of the file, so every shorter prefix is incomplete.
    for (const char* triplet : kTriplets) {
        SCOPED_TRACE(triplet);
        const auto good = read_bytes(build_executable(triplet, standard_rc()));
        // Every prefix below 1024 bytes is tried, then the step becomes 61, so n runs 1022, 1023,
        // 1024, 1085, 1146 and so on.
        for (std::size_t n = 0; n < good.size(); n += n < 1024 ? 1 : 61) {
            auto has = has_manifest(Bytes(good.data(), n));
            ASSERT_FALSE(has) << "prefix of " << n << " bytes";
            ASSERT_EQ(has.error().code, kBrokenImage);
        }
    }
}

TEST(PeReader, DamagedResourcesAreRefusedOrRewrittenSoundly) {
    // Seeded random damage to the headers and the resource section: either a refusal, or a result
    // that reads back without manifest 1 and keeps the file size.
    std::mt19937 rng(42);
    int refused = 0;
    for (const char* triplet : kTriplets) {
        SCOPED_TRACE(triplet);
        const auto good = read_bytes(build_executable(triplet, standard_rc()));
        const auto pe = *read_pe_image(good);
        const Section& rsrc = *pe.section_at_rva(pe.data_directories[kResourceDirectory].rva);
        // Section headers are 40 bytes each, so this is the end of the section table.
        const std::size_t header_end = pe.sections.back().header_offset + 40;
        for (int round = 0; round < 2000; ++round) {
            auto bytes = good;
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < flips; ++i) {
                // About one change in four goes into the headers, and the rest go into the
                // resource section's raw data. A write may also store the byte that was already
                // there.
                const bool in_headers = rng() % 4 == 0;
                const std::size_t at = in_headers ? rng() % header_end
                                                  : rsrc.raw_offset + rng() % rsrc.raw_size;
                bytes[at] = static_cast<std::uint8_t>(rng());
            }
            auto removed = remove_manifest(bytes);
            if (!removed) { ++refused; continue; }
            // A successful rewrite keeps the file's length.
            ASSERT_EQ(removed->size(), bytes.size()) << "round " << round;
            auto again = has_manifest(*removed);
            ASSERT_TRUE(again) << "round " << round << ": " << again.error().message;
            ASSERT_FALSE(*again) << "round " << round;
        }
    }
    // Both outcomes must be exercised for the test to mean something.
    EXPECT_GT(refused, 200);
    // There are 2 toolchains × 2000 rounds = 4000 runs, so each bound needs more than 200 runs to
    // end each way.
    EXPECT_LT(refused, 3800);
}

TEST(ResourceLayout, WritingAReadTreeGivesAnEquivalentTree) {
    const auto bytes = read_bytes(build_executable(kTriplets[1], standard_rc()));
    auto pe = *read_pe_image(bytes);
    const std::uint32_t rva = pe.data_directories[kResourceDirectory].rva;
    const Section* s = pe.section_at_rva(rva);
    auto tree = read_resources(bytes, pe, rva, s->raw_size);
    ASSERT_TRUE(tree) << tree.error().message;
    // A named entry after numbered ones: the writer must put it first in its table.
    auto strings = std::find_if(tree->children.begin(), tree->children.end(),
                                [](const ResourceNode& c) { return c.id.is(6); });
    ASSERT_NE(strings, tree->children.end());
    ResourceNode named = *strings;
    // A named type entry, a copy of the string table under the name "CUSTOM", is added after the
    // numbered ones.
    named.id = {true, 0, u"CUSTOM"};
    tree->children.push_back(named);

    auto section = write_resources(*tree, rva, 8);
    auto image = bytes;
    // The section headers are not changed, so the rewritten tree must fit inside the old raw size.
    ASSERT_LE(section.size(), s->raw_size);
    std::copy(section.begin(), section.end(), image.begin() + s->raw_offset);
    auto again = read_resources(image, pe, rva, s->raw_size);
    ASSERT_TRUE(again) << again.error().message;
    ASSERT_EQ(again->children.size(), tree->children.size());
    // Named entries come before ID entries in a resource directory table, so the added entry must
    // be read back first.
    EXPECT_TRUE(again->children.front().id.is_name);
    EXPECT_EQ(again->children.front().id.name, u"CUSTOM");
    // Collects the data of every language leaf and sorts it, so the comparison does not depend on
    // the order the writer uses.
    auto leaves = [](const ResourceNode& root) {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& t : root.children)
            for (const auto& n : t.children)
                for (const auto& l : n.children) out.push_back(l.data);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(leaves(*again), leaves(*tree));
}

}  // namespace
}  // namespace hostprep

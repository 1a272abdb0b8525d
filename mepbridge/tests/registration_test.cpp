// What loading the bridge writes to the registry file, and what unregistering removes.
#include "bridge_test_support.h"

#include "platform/run_command.h"
#include "platform/win/codepage.h"
#include "platform/win/registry.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

using namespace bridge_test;
using platform::win::RegDocument;

// Reads the file in binary mode through its stream buffer, so the bytes come back exactly as
// written and two reads can be compared for identity.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Wraps a path in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen), so a folder named it's here becomes 'it'\''s here' and reaches the
// program as one argument.
std::string q(const fs::path& p) {
    std::string out = "'";
    for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

/// The value `name` of `key` in `doc`, or "<missing>".
std::wstring value_of(const RegDocument& doc, const std::wstring& key, const std::wstring& name = L"") {
    // A missing key and a missing value give different markers, so a failed comparison shows which
    // level is absent.
    const platform::win::RegKey* k = doc.find_key(key);
    if (!k) return L"<missing key>";
    // Both names are narrowed before they are compared; the default argument, an empty name,
    // selects the key's default value.
    for (const auto& v : k->values)
        if (platform::win::narrow(v.name) == platform::win::narrow(name)) return v.text;
    return L"<missing>";
}

/// Checks every key and value of the eight classes, and that they come in table order.
void expect_registered(const std::string& text, const std::wstring& module) {
    // ASSERT_TRUE returns only from this helper, so a parse failure is recorded and the caller's
    // remaining statements still run.
    auto doc = RegDocument::parse(text);
    ASSERT_TRUE(doc) << doc.error().message;
    const std::wstring root = L"HKEY_CLASSES_ROOT\\";
    // Holds the text offset of the previous class's ProgID header; each class's header must come
    // after the one before it in kClasses.
    size_t last = 0;
    for (const ClassRow& c : kClasses) {
        const std::wstring name = c.name, clsid = platform::com::guid_text(c.clsid);
        SCOPED_TRACE(platform::win::narrow(name));
        const std::wstring ck = root + L"CLSID\\" + clsid;
        struct Row { std::wstring key, value_name, want; };
        // Twelve rows per class: both ProgIDs with their CLSID and CurVer links, the CLSID key
        // with its ProgIDs, module path, threading model and type library, and the
        // per-entity-class CLSID value under HKEY_LOCAL_MACHINE. Only the threading row reads a
        // named value; the rest read the key's default.
        const Row rows[] = {
            {root + name + L".Entity.1", L"", name + L" Class"},
            {root + name + L".Entity.1\\CLSID", L"", clsid},
            {root + name + L".Entity", L"", name + L" Class"},
            {root + name + L".Entity\\CLSID", L"", clsid},
            {root + name + L".Entity\\CurVer", L"", name + L".Entity.1"},
            {ck, L"", name + L" Class"},
            {ck + L"\\ProgID", L"", name + L".Entity.1"},
            {ck + L"\\VersionIndependentProgID", L"", name + L".Entity"},
            {ck + L"\\InprocServer32", L"", module},
            {ck + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
            {ck + L"\\TypeLib", L"", L"{0E251E4D-99BA-4645-B937-76EE9616E2EE}"},
            {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\ObjectDBX\\ActiveXCLSID\\" + std::wstring(c.entity_class), L"CLSID", clsid},
        };
        for (const Row& r : rows)
            EXPECT_EQ(value_of(*doc, r.key, r.value_name), r.want) << platform::win::narrow(r.key + L" " + r.value_name);
        // Programmable carries no value that is checked, so only its presence is tested.
        EXPECT_NE(doc->find_key(ck + L"\\Programmable"), nullptr);
        // The offset comes from the raw text, not the parsed document, because only the file shows
        // the order of its keys.
        size_t at = text.find("[HKEY_CLASSES_ROOT\\" + platform::win::narrow(name) + ".Entity.1]");
        EXPECT_GT(at, last) << "classes are written in table order";
        last = at;
    }
    // The type library key is checked once, after the loop, since every class row points at the
    // same library GUID.
    EXPECT_EQ(value_of(*doc, root + L"TypeLib\\{0E251E4D-99BA-4645-B937-76EE9616E2EE}\\1.0"), L"MepCoreDb 1.0 Type Library");
}

// The run's private directory, kept so callers can read registry.reg from it, and cadhost's exit
// status with its merged output.
struct HostRun {
    fs::path dir;
    platform::CommandResult result;
};

/// cadhost loading `plugin` (a name or a path) with the registry file `dir`/registry.reg.
HostRun load_in_cadhost(const std::string& test, const std::string& plugin, const std::string& registry_text = "") {
    // Each test name gets its own directory under the build tree, cleared first so nothing left
    // from an earlier run can satisfy a check.
    fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "mepbridge-host" / test;
    fs::remove_all(dir);
    fs::create_directories(dir);
    // With no text given, no registry file is created, so cadhost starts from a missing file.
    if (!registry_text.empty()) std::ofstream(dir / "registry.reg", std::ios::binary) << registry_text;
    std::ofstream(dir / "empty.scr") << "";
    // The directory holding cadhost goes on LD_LIBRARY_PATH so that libraries placed beside it are
    // found.
    fs::path bin = fs::path(CADHOST_PROGRAM).parent_path();
    // CADHOST_REGISTRY points the host's registry at the test's file, and stderr is merged into
    // the output shown on failure. The plugin argument is pasted in as is, so a path that needs
    // quotes must arrive already quoted.
    auto r = platform::run_command("cd " + q(dir) + " && LD_LIBRARY_PATH=" + q(bin) + " CADHOST_REGISTRY=" +
                                   q(dir / "registry.reg") + " " CADHOST_PROGRAM " --load " + plugin +
                                   " --script empty.scr 2>&1");
    return {dir, r};
}

TEST(BridgeLoad, RegistersEveryClassAtLoad) {
    auto run = load_in_cadhost("plain", "mepbridge");
    ASSERT_EQ(run.result.status, 0) << run.result.output;
    // The expected InprocServer32 default is the path of the module cadhost loaded, widened to
    // match the document's wide strings.
    expect_registered(read_file(run.dir / "registry.reg"), platform::win::widen(MEPBRIDGE_MODULE));
}

TEST(BridgeLoad, ALoadWritesTheRegistryOnlyWhenSomethingChanged) {
    auto run = load_in_cadhost("twice", "mepbridge");
    ASSERT_EQ(run.result.status, 0) << run.result.output;
    const fs::path file = run.dir / "registry.reg";
    // The content and modification time of the first write are kept for comparison after each
    // later load.
    const std::string first = read_file(file);
    auto stamp = fs::last_write_time(file);
    // A second load finds everything in place and leaves the file alone (a write would replace
    // it, with a new modification time and inode).
    struct stat before {};
    // The inode comes from POSIX stat because std::filesystem exposes none.
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // The command is built here rather than through load_in_cadhost, which would clear the
    // directory and the file under test.
    std::string command = "cd " + q(run.dir) + " && CADHOST_REGISTRY=" + q(file) + " " CADHOST_PROGRAM
                          " --load mepbridge --script empty.scr 2>&1";
    auto again = platform::run_command(command);
    ASSERT_EQ(again.status, 0) << again.output;
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not rewritten";
    EXPECT_EQ(fs::last_write_time(file), stamp);
    EXPECT_EQ(read_file(file), first);

    // One value out of place is put right, in one write that keeps everything else.
    std::string changed = first;
    // One value is altered in place. The next load must restore exactly the first file, so the
    // repair changes only that value and keeps every other line and its order.
    const std::string threading = "\"ThreadingModel\"=\"Apartment\"";
    const size_t at = changed.find(threading);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, threading.size(), "\"ThreadingModel\"=\"Both\"");
    std::ofstream(file, std::ios::binary) << changed;
    again = platform::run_command(command);
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(read_file(file), first);
}

TEST(BridgeLoad, AModulePathWithAQuoteIsStoredExactly) {
    // The apostrophe in the folder name exercises q's escaping and the registry writer's handling
    // of a quote inside a value.
    fs::path folder = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "mepbridge-host" / "it's here";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(MEPBRIDGE_MODULE, folder / "libmepbridge.so");
    // The plugin is passed as a quoted path, so cadhost loads the copied module rather than
    // finding one by name.
    auto run = load_in_cadhost("quote", q(folder / "libmepbridge.so"));
    ASSERT_EQ(run.result.status, 0) << run.result.output;
    expect_registered(read_file(run.dir / "registry.reg"), (folder / "libmepbridge.so").wstring());
}

TEST(BridgeLoad, ADamagedRegistryIsReportedAndNotRewritten) {
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X\n";
    auto run = load_in_cadhost("damaged", "mepbridge", damaged);
    // The load still exits with status 0: the failed registration is reported in the output, not
    // as a failed load.
    EXPECT_EQ(run.result.status, 0) << "the module stays loaded and usable: " << run.result.output;
    EXPECT_NE(run.result.output.find("mepbridge: the classes are not registered"), std::string::npos)
        << run.result.output;
    EXPECT_NE(run.result.output.find("registry.reg, line 3"), std::string::npos) << "the message names the line";
    // The damaged file must stay byte for byte as it was.
    EXPECT_EQ(read_file(run.dir / "registry.reg"), damaged);
}

TEST_F(BridgeModule, UnregisteringRemovesTheClassesAndKeepsTheParents) {
    // Keys of others under the same parents stay too.
    std::ofstream(registry_) << "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\ObjectDBX\\ActiveXCLSID\\TDbOther]\n"
                                "\"CLSID\"=\"{00000000-0000-0000-0000-000000000001}\"\n";
    // Registration has to keep the foreign key written above, and expect_registered confirms the
    // bridge's own keys before they are removed.
    ASSERT_EQ(register_server(), S_OK);
    expect_registered(read_file(registry_), platform::win::widen(MEPBRIDGE_MODULE));
    ASSERT_EQ(unregister_server(), S_OK);

    auto doc = RegDocument::parse(read_file(registry_));
    ASSERT_TRUE(doc) << doc.error().message;
    // For each class, both ProgID keys, its CLSID key and its entity class mapping must be gone.
    for (const ClassRow& c : kClasses) {
        const std::wstring name = c.name;
        for (const std::wstring& gone :
             {L"HKEY_CLASSES_ROOT\\" + name + L".Entity.1", L"HKEY_CLASSES_ROOT\\" + name + L".Entity",
              L"HKEY_CLASSES_ROOT\\CLSID\\" + platform::com::guid_text(c.clsid),
              L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\ObjectDBX\\ActiveXCLSID\\" + std::wstring(c.entity_class)})
            EXPECT_EQ(doc->find_key(gone), nullptr) << platform::win::narrow(gone);
    }
    // Shared parent keys and the foreign key survive, so unregistering deletes only the bridge's
    // own leaves.
    for (const wchar_t* kept : {L"HKEY_CLASSES_ROOT\\CLSID", L"HKEY_LOCAL_MACHINE\\SOFTWARE",
                                L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk", L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\ObjectDBX",
                                L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\ObjectDBX\\ActiveXCLSID\\TDbOther"})
        EXPECT_NE(doc->find_key(kept), nullptr) << platform::win::narrow(kept);
}

TEST_F(BridgeModule, RegistrationReportsAFailureItMeets) {
    // Unregistering once answered success whatever happened; a damaged file now gives its failure
    // and stays as it was.
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X\n";
    std::ofstream(registry_, std::ios::binary) << damaged;
    // Both directions answer REGDB_E_WRITEREGDB and leave the file unchanged, as the read below
    // confirms.
    EXPECT_EQ(unregister_server(), REGDB_E_WRITEREGDB);
    EXPECT_EQ(register_server(), REGDB_E_WRITEREGDB);
    EXPECT_EQ(read_file(registry_), damaged);

    // The module still serves objects.
    IClassFactory* factory = nullptr;
    // A registry failure does not unload the class factories: an object of the first class can
    // still be created and released.
    ASSERT_EQ(get_class_object(kClasses[0].clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IDispatch* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, kClasses[0].iid, reinterpret_cast<void**>(&object)), S_OK);
    object->Release();
    factory->Release();
}

}  // namespace

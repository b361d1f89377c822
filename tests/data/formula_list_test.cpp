/*
 * Tests TFormulaList, which loads a PROTOCOLS catalogue pairing each protocol program file with a
 * formula document, then answers which document belongs to a measured program. find compares
 * programs like the instrument does and remembers each answer until another catalogue is loaded.
 * collect walks a chain of measured values, queuing documents, and writes the first program it
 * cannot place to unknown.pbin, falling back to the user data folder. Further tests cover the list
 * instance, the search for the configuration folder and the shipped catalogue.
 */
#include "data/formula_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "formula_test_support.h"
#include "foundation/fileinfo.h"
#include "numerix/numcmd.h"
#include "support/test_support.h"

using testing_support::Bytes;
using testing_support::errorText;
using testing_support::readBytes;
using testing_support::readFile;
using testing_support::ScopedEnvironment;
using testing_support::writeFile;

namespace verdimet {
namespace {

namespace fs = std::filesystem;

// Red light, then a delay of 100 x 10 us.
const Bytes kDelayed{3, 0x10, 12, 0, 100, 10};
// One series of 5 samples every 10 us.
const Bytes kSeries{13, 1, 2, 0, 10, 0, 5, 0, 0};

// Every program made here is named TEST unless told otherwise, the name the collect log messages
// quote.
TProtocol program(const Bytes& bytes, const std::string& name = "TEST") {
    return TProtocol(name, bytes.data(), int(bytes.size()));
}

// With a previous value the new one is chained in front of it, so value(a, value(b)) is a, then b;
// without one it starts a chain.
std::unique_ptr<TMeasureValue> value(const Bytes& bytes,
                                     std::unique_ptr<TMeasureValue> previous = nullptr) {
    if (previous) return std::make_unique<TMeasureValue>(program(bytes), std::move(previous));
    return std::make_unique<TMeasureValue>(0, program(bytes));
}

// A configuration folder of its own in a fresh temporary folder: config/protocols.xml and
// the files of protocols/.
class CatalogueTest : public ::testing::Test {
  protected:
    CatalogueTest() {
        fs::create_directories(dir.path() / "config");
        fs::create_directories(dir.path() / "protocols");
    }

    void writeProtocolFile(const std::string& name, const Bytes& bytes) {
        writeFile(inProtocols(name), std::string(bytes.begin(), bytes.end()));
    }
    void writeDocument(const std::string& name) {
        writeFile(inProtocols(name),
                  "<NUMERIX><G type=\"none\"><FORMULA var=\"x\" term=\"1\"/></G></NUMERIX>");
    }
    // A catalogue whose PROTOCOLS element holds the entries as written.
    void writeCatalogue(const std::string& entries) {
        writeFile(catalogue(), "<?xml version=\"1.0\"?>\n<PROTOCOLS>" + entries + "</PROTOCOLS>");
    }
    static std::string entry(const std::string& name, const std::string& numerix,
                             const std::string& binary) {
        return "<P name=\"" + name + "\" numerix=\"" + numerix + "\" binary=\"" + binary + "\"/>";
    }
    // catalogueFile maps the folder to its config/protocols.xml, and the entries' files are looked
    // for under protocols/, as the error paths below show.
    std::string catalogue() const { return catalogueFile(dir.path().string()); }
    std::string inProtocols(const std::string& name) const {
        return (dir.path() / "protocols" / name).string();
    }
    // The file an unknown program is written to first, beside the catalogued programs.
    std::string unknownBeside() const { return inProtocols("unknown.pbin"); }

    testing_support::TempDir dir;
    TFormulaList list;
};

TEST_F(CatalogueTest, WithoutProtocolsElementNothingLoadsAndEveryProtocolIsUnknown) {
    // The root is CATALOGUE, not PROTOCOLS, so its entry is not read, yet the folder is still
    // taken from the catalogue path.
    writeFile(catalogue(), "<?xml version=\"1.0\"?><CATALOGUE><P name=\"A\"/></CATALOGUE>");
    list.load(catalogue());
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.folder(), dir.path().string());

    auto measured = value(kDelayed);
    TMeasureValue::TFormulaQueue queue;
    // With nothing catalogued the program is unknown: collect answers false, queues nothing and
    // writes its bytes to unknown.pbin.
    EXPECT_FALSE(list.collect(measured.get(), queue));
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(list.unknownFile(), unknownBeside());
    EXPECT_EQ(readBytes(unknownBeside()), kDelayed);
}

TEST_F(CatalogueTest, FindComparesLikeTheInstrumentAndTakesTheFirstMatch) {
    writeProtocolFile("a.pbin", kDelayed);
    writeProtocolFile("b.pbin", kSeries);
    for (const char* name : {"a.xml", "again.xml", "b.xml"})
        writeDocument(name);
    writeCatalogue(entry("A", "a.xml", "a.pbin") + entry("AGAIN", "again.xml", "a.pbin") +
                   entry("B", "b.xml", "b.pbin"));
    list.load(catalogue());
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.protocol(1).name(), "AGAIN");
    EXPECT_EQ(list.protocol(1).length(), int(kDelayed.size()));

    struct Case {
        const char* what;
        Bytes measured;
        int entry;  // -1: none
    };
    // A and AGAIN share a.pbin, so A, read first, wins. A changed byte 1 of the light command
    // still matches, and so does a series differing only in its last two bytes. A changed delay or
    // sample count, an extra command, a cut-short program or an empty one matches nothing, and
    // none of them throws.
    const Case cases[] = {
        {"two entries with this program: the first", kDelayed, 0},
        {"another light intensity", {3, 0x80, 12, 0, 100, 10}, 0},
        {"series differing in bytes 6 and 7 only", {13, 1, 2, 0, 10, 0, 5, 7, 9}, 2},
        {"another delay", {3, 0x10, 12, 0, 100, 11}, -1},
        {"another sample count", {13, 1, 2, 0, 10, 0, 6, 0, 0}, -1},
        {"one command more", {3, 0x10, 12, 0, 100, 10, 6}, -1},
        {"cut short: unknown, not an error", {3, 0x10, 12, 0, 100}, -1},
        {"empty", {}, -1},
    };
    // The second pass asks the same questions again, so remembered answers must equal compared
    // ones.
    for (const char* pass : {"compared", "remembered"}) {
        SCOPED_TRACE(pass);
        for (const Case& c : cases) {
            const ko::TXmlTree* expected = c.entry < 0 ? nullptr : &list.document(c.entry);
            EXPECT_EQ(list.find(program(c.measured)), expected) << c.what;
        }
    }
}

// Each program's bytes are compared with the references once, so the comparison's trace of
// the protocol commands appears once; a catalogue loaded later is compared afresh.
TEST_F(CatalogueTest, FindComparesEachProgramOnce) {
    writeProtocolFile("a.pbin", kDelayed);
    writeProtocolFile("b.pbin", kSeries);
    writeDocument("a.xml");
    writeDocument("b.xml");
    writeCatalogue(entry("B", "b.xml", "b.pbin"));
    list.load(catalogue());
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    const Bytes anotherDelay{3, 0x10, 12, 0, 100, 11};
    const Bytes anotherLight{3, 0x80, 12, 0, 100, 10};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.find(program(kSeries)), &list.document(0));
        EXPECT_EQ(list.find(program(kDelayed)), nullptr);
    }
    // Loading again adds A after B, so A is document 1, and the miss remembered for kDelayed is
    // dropped: it is now found.
    writeCatalogue(entry("A", "a.xml", "a.pbin"));
    list.load(catalogue());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.find(program(kDelayed)), &list.document(1));
        EXPECT_EQ(list.find(program(anotherLight)), &list.document(1));
        EXPECT_EQ(list.find(program(anotherDelay)), nullptr);
    }
    ko::logDetach();
    // kSeries against B, then kDelayed, anotherLight and anotherDelay against A: both programs
    // of each comparison are walked.
    const std::string log = readFile("logfile.log");
    // Repeated finds add nothing to the log: kSeries against B walks two programs starting with
    // command 13, and the three programs against A walk six starting with command 3.
    EXPECT_EQ(testing_support::occurrences(log, "cmd: 13 offs: 0\n"), 2) << log;
    EXPECT_EQ(testing_support::occurrences(log, "cmd: 3 offs: 0\n"), 6) << log;
}

TEST_F(CatalogueTest, CollectQueuesTheChainUntilTheFirstUnknownProtocol) {
    writeProtocolFile("a.pbin", kDelayed);
    writeDocument("a.xml");
    writeCatalogue(entry("A", "a.xml", "a.pbin"));
    list.load(catalogue());
    const ko::TXmlTree* a = &list.document(0);

    {
        auto alone = value(kDelayed);
        TMeasureValue::TFormulaQueue queue;
        EXPECT_TRUE(list.collect(alone.get(), queue));
        // A known value alone queues its document, collect answers true and nothing is written.
        EXPECT_EQ(queue, TMeasureValue::TFormulaQueue{a});
        EXPECT_TRUE(list.resolveUnknown(alone.get(), queue));
        EXPECT_FALSE(fs::exists(unknownBeside()));
    }
    {
        // The known head is queued before the unknown previous value stops the walk, and that
        // value's program goes to unknown.pbin.
        auto chain = value(kDelayed, value(kSeries));  // known, its previous unknown
        TMeasureValue::TFormulaQueue queue;
        EXPECT_FALSE(list.collect(chain.get(), queue));
        EXPECT_EQ(queue, TMeasureValue::TFormulaQueue{a});
        EXPECT_EQ(readBytes(unknownBeside()), kSeries);
        // In these cases resolveUnknown is true when the queue holds one entry per value of the
        // chain: one of two gives false, two give true, and an empty queue for a null chain gives
        // true.
        EXPECT_FALSE(list.resolveUnknown(chain.get(), queue));
        queue.push_back(a);
        EXPECT_TRUE(list.resolveUnknown(chain.get(), queue));
    }
    {
        auto chain = value(kSeries, value(kDelayed));  // unknown first: nothing queued
        TMeasureValue::TFormulaQueue queue;
        EXPECT_FALSE(list.collect(chain.get(), queue));
        EXPECT_TRUE(queue.empty());
        EXPECT_FALSE(list.resolveUnknown(chain.get(), queue));
    }
    TMeasureValue::TFormulaQueue queue;
    // A null chain counts as fully known.
    EXPECT_TRUE(list.collect(nullptr, queue));
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(list.resolveUnknown(nullptr, queue));
}

TEST_F(CatalogueTest, AnUnwritableProtocolsFolderSendsTheUnknownProgramToTheUserDataFolder) {
    writeProtocolFile("a.pbin", kDelayed);
    writeDocument("a.xml");
    writeCatalogue(entry("A", "a.xml", "a.pbin"));
    list.load(catalogue());
    // A folder in the file's place fails the write for any user, root included, as a
    // read-only installation folder does.
    fs::create_directory(unknownBeside());
    ASSERT_TRUE(ko::logOpen("logfile.log"));

    const std::string dataHome = (dir.path() / "data").string();
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", dataHome.c_str());
        auto chain = value(kDelayed, value(kSeries));
        TMeasureValue::TFormulaQueue queue;
        EXPECT_FALSE(list.collect(chain.get(), queue));
        EXPECT_EQ(queue.size(), 1u);
        // With unknown.pbin blocked, the program goes to verdimet/protocols/unknown.pbin under
        // XDG_DATA_HOME, and unknownFile names where it went.
        const std::string fallback = dataHome + "/verdimet/protocols/unknown.pbin";
        EXPECT_EQ(list.unknownFile(), fallback);
        EXPECT_EQ(readBytes(fallback), kSeries);
    }
    {
        // Nowhere to write: the measurement goes on with the formulas found.
        writeFile(dataHome + "/blocked", "");
        // blocked is a file, so no folder can be made under it; unknownFile is then empty and the
        // queue keeps the one document found.
        ScopedEnvironment xdg("XDG_DATA_HOME", (dataHome + "/blocked").c_str());
        auto chain = value(kDelayed, value(kSeries));
        TMeasureValue::TFormulaQueue queue;
        EXPECT_FALSE(list.collect(chain.get(), queue));
        EXPECT_EQ(queue.size(), 1u);
        EXPECT_EQ(list.unknownFile(), "");
    }
    ko::logDetach();
    const std::string log = readFile("logfile.log");
    // Each fallback writes one log line: the first names both paths, the second says the value is
    // computed without formulas of its own.
    EXPECT_NE(log.find("TFormulaList::collect -> cannot write '" + unknownBeside() +
                       "'; the program of protocol TEST is in '" + dataHome +
                       "/verdimet/protocols/unknown.pbin'\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("TFormulaList::collect -> cannot write the program of protocol TEST to '" +
                       unknownBeside() + "' nor to '" + dataHome +
                       "/blocked/verdimet/protocols/unknown.pbin'; it is computed without "
                       "formulas of its own\n"),
              std::string::npos)
        << log;
}

TEST_F(CatalogueTest, LoadErrorsKeepTheEntriesReadBefore) {
    writeProtocolFile("a.pbin", kDelayed);
    // One byte over kMaxProgramLength, which the error message gives as 65535.
    writeProtocolFile("huge.pbin", Bytes(TFormulaList::kMaxProgramLength + 1, 6));
    writeDocument("a.xml");
    const std::string good = entry("A", "a.xml", "a.pbin");
    struct Case {
        const char* what;
        std::string entries;
        std::string error;
    };
    // Every catalogue starts with the good entry A, so each error comes after one entry is read
    // and must leave it loaded and findable; a comment node is read as an entry and fails for
    // lacking a name.
    const Case cases[] = {
        {"an attribute missing", good + "<P name=\"B\" numerix=\"a.xml\"/>",
         "TXmlAttrList::operator[] attr: binary not exist"},
        {"a comment is read as an entry", good + "<!-- no entry -->",
         "TXmlAttrList::operator[] attr: name not exist"},
        {"no program file", good + entry("B", "a.xml", "none.pbin"),
         "TFStream::open -> Cannot open file '" + inProtocols("none.pbin") + "'"},
        {"no formula document", good + entry("B", "none.xml", "a.pbin"),
         "TFStream::open -> Cannot open file '" + inProtocols("none.xml") + "'"},
        {"a program longer than an image entry holds", good + entry("B", "a.xml", "huge.pbin"),
         "TFormulaList::load -> '" + inProtocols("huge.pbin") +
             "' is no protocol program (65536 bytes, at most 65535)"},
    };
    for (const Case& c : cases) {
        writeCatalogue(c.entries);
        TFormulaList loaded;
        EXPECT_EQ(errorText([&] { loaded.load(catalogue()); }), c.error) << c.what;
        EXPECT_EQ(loaded.count(), 1) << c.what;
        EXPECT_EQ(loaded.find(program(kDelayed)), &loaded.document(0)) << c.what;
    }
    TFormulaList missing;
    // A catalogue that cannot be opened throws the stream's own error.
    EXPECT_EQ(errorText([&] { missing.load(inProtocols("none.xml")); }),
              "TFStream::open -> Cannot open file '" + inProtocols("none.xml") + "'");
}

// Each list made becomes the instance. When it goes, the instance does not fall back to an older
// list: the next call makes a new empty one and returns it from then on.
TEST(FormulaListInstanceTest, TheLastListMadeIsTheInstanceAndOneIsMadeWhenNoneIs) {
    {
        TFormulaList first;
        EXPECT_EQ(TFormulaList::instance(), &first);
        {
            TFormulaList second;
            EXPECT_EQ(TFormulaList::instance(), &second);
        }
        TFormulaList* made = TFormulaList::instance();
        EXPECT_NE(made, &first);
        EXPECT_EQ(made->count(), 0);
        EXPECT_EQ(TFormulaList::instance(), made);
    }
    EXPECT_NE(TFormulaList::instance(), nullptr);
}

TEST(ConfigurationFolderTest, GivenProgramAndSourceFoldersAndTheUserDataFolder) {
    testing_support::TempDir user;
    ScopedEnvironment xdg("XDG_DATA_HOME", user.path().c_str());
    // A folder named explicitly that holds the catalogue is returned as given.
    EXPECT_EQ(findConfigFolder(VERDIMET_SOURCE_DIR), VERDIMET_SOURCE_DIR);
    // The tests run from the build tree, which holds no catalogue: the source tree's is used.
    const std::string source = fs::path(VERDIMET_SOURCE_DIR).lexically_normal().string();
    EXPECT_EQ(findConfigFolder(""), source);
    // The user's own folder comes first, then the program's, the shared folder beside it, and
    // the source tree of a program in its build tree.
    const std::string program = ko::programDirectory();
    const std::vector<std::string> order = {
        user.file("verdimet"), program,
        (fs::path(program).parent_path() / "share" / "verdimet").string(), source};
    EXPECT_EQ(configFolderCandidates(), order);
    fs::create_directories(user.file("verdimet/config"));
    writeFile(user.file("verdimet/config/protocols.xml"), "<PROTOCOLS/>");
    // Once the user's folder holds config/protocols.xml it is found before the others.
    EXPECT_EQ(findConfigFolder(""), user.file("verdimet"));
    fs::remove(user.file("verdimet/config/protocols.xml"));

    testing_support::TempDir empty;
    // A named folder without config/protocols.xml is an error pointing at --config, not a fallback
    // to the search.
    EXPECT_EQ(errorText([&] { findConfigFolder(empty.path().string()); }),
              "findConfigFolder -> '" + empty.path().string() +
                  "/config/protocols.xml' not found; name the folder that holds config/ and "
                  "protocols/ with --config DIR");
}

TEST(ShippedConfigurationTest, EveryProgramIsCataloguedWellFormedAndRecognisedAsItself) {
    auto library = formula_testing::shippedLibrary();
    std::set<std::string> catalogued;
    for (int i = 0; i < library->count(); ++i)
        catalogued.insert(library->protocol(i).name());
    // The simulator runs every program of the folder; each must be known here.
    for (const auto& file : fs::directory_iterator(fs::path(VERDIMET_SOURCE_DIR) / "protocols")) {
        // unknown.pbin holds programs no entry knew, so it is no catalogued program.
        if (file.path().extension() != ".pbin" || file.path().stem() == "unknown") continue;
        EXPECT_EQ(catalogued.count(file.path().stem().string()), 1u) << file.path();
    }

    for (int i = 0; i < library->count(); ++i) {
        const TProtocol& reference = library->protocol(i);
        SCOPED_TRACE(reference.name());
        TProtocolParser parser(&reference);
        // Each reference program must parse to its end, where next() gives -1, without throwing.
        EXPECT_NO_THROW(while (parser.next() != -1){});
        EXPECT_EQ(library->find(reference), &library->document(i));  // no entry before takes it
        std::vector<std::string> names;
        ko::TNumCmd set;
        // Each formula document must yield at least one command.
        set.create(names, library->document(i));
        EXPECT_GT(set.count(), 0);
    }
}

}  // namespace
}  // namespace verdimet

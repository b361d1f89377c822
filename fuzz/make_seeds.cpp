// fuzz_seeds FOLDER: writes the seed corpus of every fuzz target into FOLDER/<target>/: small
// instances of each format made by the code that writes them (the simulator's image generator,
// the records' own save), the shipped configuration, and the sample image.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/records.h"
#include "exchange/gps_track.h"
#include "foundation/mstream.h"
#include "numerix/numcmd.h"
#include "sim/image_generator.h"
#include "sim/instrument.h"
#include "sim/protocol_library.h"
#include "xml/tree.h"

namespace fs = std::filesystem;
using namespace verdimet;
using TBytes = std::vector<uint8_t>;

namespace {

// Root of the source tree, from the VERDIMET_SOURCE_DIR macro; samples, config and protocols are
// read below it.
const fs::path kSource = VERDIMET_SOURCE_DIR;

// Puts each seed at folder/target/name, creating the target folder on demand; a file already there
// under that name is replaced.
class SeedWriter {
  public:
    explicit SeedWriter(fs::path folder) : folder_(std::move(folder)) {}

    // The std::ofstream temporary is closed at the end of the statement, so the file is complete
    // when write returns.
    void write(const std::string& target, const std::string& name, const TBytes& bytes) const {
        fs::create_directories(folder_ / target);
        std::ofstream(folder_ / target / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The characters are copied as bytes with no terminator added.
    void write(const std::string& target, const std::string& name, const std::string& text) const {
        write(target, name, TBytes(text.begin(), text.end()));
    }
    void copy(const std::string& target, const fs::path& file) const {
        fs::create_directories(folder_ / target);
        // The copy keeps the source's file name, and overwrite_existing lets a second run into the
        // same folder succeed.
        fs::copy_file(file, folder_ / target / file.filename(),
                      fs::copy_options::overwrite_existing);
    }

  private:
    fs::path folder_;
};

std::vector<fs::path> filesWithExtension(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    // Not recursive. The extension is compared with its dot and case-sensitively, in the directory
    // iterator's unspecified order.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension) files.push_back(entry.path());
    return files;
}

// One image per kind of measurement and per protocol, and a short mixed one.
void writeImages(const SeedWriter& seeds, const std::vector<TProtocol>& protocols) {
    using K = sim::TMeasurementKind;
    // Every kind from chain to par inclusive, cast from int back to the enum, so the kinds between
    // them must be contiguous values. The kind number is also the generator's second argument.
    for (int kind = int(K::chain); kind <= int(K::par); ++kind) {
        sim::TImageGenerator generator(protocols, uint64_t(kind));
        TBytes image;
        generator.appendMeasurement(image, K(kind));
        seeds.write("image", "kind-" + std::to_string(kind), image);
    }
    // One seed per protocol, named by its display name, so two protocols with the same display
    // name would write the same file.
    for (const TProtocol& protocol : protocols) {
        sim::TImageGenerator generator(protocols, 7);
        TBytes image;
        generator.appendMeasurement(image, K::protocol, &protocol);
        seeds.write("image", "protocol-" + protocol.displayName(), image);
    }
    seeds.write("image", "mixed", sim::generateImage(protocols, 20, 3));
    // The shipped sample image is copied unchanged.
    seeds.copy("image", kSource / "samples" / "sample.img");
}

// Pairs of reference programs, the first one's length in front.
void writeProtocolPairs(const SeedWriter& seeds, const std::vector<TProtocol>& protocols) {
    // Each protocol is paired with the next, wrapping around: with three protocols the pairs are
    // 0-1, 1-2 and 2-0, and a single protocol is paired with itself. An empty list runs no
    // iteration, so the modulo never divides by zero.
    for (size_t i = 0; i < protocols.size(); ++i) {
        const TProtocol& a = protocols[i];
        const TProtocol& b = protocols[(i + 1) % protocols.size()];
        // The first byte tells where the first program ends; the second program runs to the end of
        // the seed.
        TBytes pair{uint8_t(a.length())};
        pair.insert(pair.end(), a.program(), a.program() + a.length());
        pair.insert(pair.end(), b.program(), b.program() + b.length());
        seeds.write("protocol", a.displayName() + "-" + b.displayName(), pair);
    }
}

// The formula documents and the catalogue; the formulas of each document as expressions.
void writeConfiguration(const SeedWriter& seeds) {
    // The catalogue goes only to the xml corpus.
    seeds.copy("xml", kSource / "config" / "protocols.xml");
    // Each protocol document seeds both the xml and numcmd targets, and its formulas also become a
    // numerix seed.
    for (const fs::path& file : filesWithExtension(kSource / "protocols", ".xml")) {
        seeds.copy("xml", file);
        seeds.copy("numcmd", file);
        ko::TXmlTree document;
        document.loadFile(file.string());
        std::vector<std::string> names{"Fo", "Fm", "Ft", "FmL"};
        ko::TNumCmd set;
        set.create(names, document);
        std::string expressions;
        for (const std::string& formula : set.formulas()) {
            // Each formula is split at its first '=' and the left side is passed through
            // variableName. Without an '=', find gives npos and npos + 1 wraps to 0, so both sides
            // would be the whole text.
            const size_t equals = formula.find('=');
            expressions += ko::TNumCmd::variableName(formula.substr(0, equals)) + " = " +
                           formula.substr(equals + 1) + "\n";
        }
        // One file per document, named by its stem, with one "name = expression" line per formula.
        seeds.write("numerix", file.stem().string(), expressions);
    }
}

// The class name is written before the object's own save, and the bytes are copied out of the
// memory stream.
TBytes savedObject(ko::TStorable& object) {
    ko::TMStream stream;
    ko::writeClassName(stream, object);
    object.save(stream);
    return TBytes(stream.data(), stream.data() + stream.size());
}

// An instrument's N-table of two entries.
TNTable nTable() {
    TNTable table;
    TNTable::DATA entry;
    entry.ID = 1;
    entry.PlantName = "Wheat";
    entry.PartName = "Leaf";
    entry.ResultName = "N [%]";
    entry.SourceName = "N-Tester";
    entry.Version = "1.0";
    entry.Koef[0] = 1, entry.Koef[1] = 5, entry.Koef[2] = 10, entry.Koef[3] = 2;
    // The same DATA object is reused, so the second entry differs from the first only in ID (7)
    // and PlantName.
    table.set(entry);
    entry.ID = 7;
    entry.PlantName = "Maize";
    table.set(entry);
    return table;
}

// The reply to "CT" has the layout of the table's stored form: entries, then a zero byte.
void writeTableReplies(const SeedWriter& seeds) {
    TNTable table = nTable();
    ko::TMStream reply;
    table.save(reply);
    seeds.write("ntable", "two-entries", TBytes(reply.data(), reply.data() + reply.size()));
    // The empty reply is only the terminating zero byte, with no entries.
    seeds.write("ntable", "empty", TBytes{0});
}

// The simulated instrument's lists of controls and protocols, whole and broken off.
void writeOnlineLists(const SeedWriter& seeds, const std::vector<TProtocol>& protocols) {
    // Three instruments: one without faults and one for each fault text, which is passed to
    // faults.add as it stands.
    for (const char* fault : {"", "di:4", "gp:2"}) {
        sim::TInstrumentConfig config;
        config.protocols = protocols;
        // An empty text adds no fault: *fault tests its first character.
        if (*fault) config.faults.add(fault);
        sim::TInstrument instrument(config);
        std::string name = *fault ? std::string("fault-") + fault : "whole";
        // The colon is replaced in file names: "di:4" becomes "fault-di:4", then "fault-di-4".
        std::replace(name.begin(), name.end(), ':', '-');
        for (const auto& [target, request] :
             {std::pair{"controls", "DI"}, std::pair{"protocols", "GP"}}) {
            TBytes reply;
            // A length of 3 sends the two letters plus the literal's terminating NUL.
            instrument.receive(reinterpret_cast<const uint8_t*>(request), 3, 0, reply);
            // Each instrument answers both requests, so controls and protocols each get three
            // seeds, plus an empty one below.
            seeds.write(target, name, reply);
        }
    }
    seeds.write("controls", "empty", TBytes{0});
    seeds.write("protocols", "empty", TBytes{0});
}

// Identity and version replies of the instrument in its states and firmware generations.
void writeIdentities(const SeedWriter& seeds) {
    const char* const replies[][2] = {{"Verdimet-10452", "1.4.1.4"},
                                      {"Verdimet-Boot", "1.3.1.5"},
                                      {"Verdimet-10452 Busy", "1.1.1.0"}};
    for (const auto& [ident, version] : replies)
        seeds.write("identity", std::string(ident) + "_" + version,
                    std::string(ident) + std::string(1, '\0') + version);
}

// A data file of every record version over a short image, with what each version keeps.
void writeDataFiles(const SeedWriter& seeds, const std::vector<TProtocol>& protocols) {
    // One image is shared by every record version.
    const TBytes image = sim::generateImage(protocols, 18, 5);
    const TNTable table = nTable();
    TGPSData::DATA fix;
    fix.time = packTime(TTimeFields{2024, 5, 14, 7, 3, 0});
    fix.latDegrees = 49, fix.latMinutes = 12.3456, fix.lonDegrees = 16, fix.lonMinutes = 36.5;

    // The oldest record is built from the image alone.
    TVerdimetRecord oldest(image);
    seeds.write("datafile", "TVerdimetRecord", savedObject(oldest));
    for (int format = 10; format <= 14; ++format) {
        ko::TRef<TVmData> record = createRecordForFormat(format, image, &table);
        // described is used without a null check, so every format from 10 to 14 must yield a
        // TVerdimetRecord10a or a class derived from it.
        auto* described = record->as<TVerdimetRecord10a>();
        // A description is set only when the record has a slot for one.
        if (described->descriptionCount() > 0) described->setDescription(0, "first leaf");
        described->notes = "field 3";
        // Only TVerdimetRecord13 and its subclasses get the GPS fix.
        if (auto* withGps = dynamic_cast<TVerdimetRecord13*>(described)) withGps->gps.insert(fix);
        // Named by class name, so two formats of one class would write the same file.
        seeds.write("datafile", record->className(), savedObject(*record));
    }
}

// A logger's time word: the fields at the variant's bit positions, little-endian in the file.
void putTimeWord(TBytes& out, bool variantB, const TTimeFields& t) {
    // Variant B uses six bits for the year (counted from 2000) at bit 26, then four for the month,
    // five for the day, five for the hour, six for the minute and six for the seconds. Variant A
    // shifts the year to bit 24 with eight bits and stores seconds / 4 in four bits, so 8 s
    // becomes 2.
    const uint32_t word =
        variantB ? uint32_t(t.year - 2000) << 26 | uint32_t(t.month) << 22 | uint32_t(t.day) << 17 |
                       uint32_t(t.hour) << 12 | uint32_t(t.minute) << 6 | uint32_t(t.second)
                 : uint32_t(t.year - 2000) << 24 | uint32_t(t.month) << 20 | uint32_t(t.day) << 15 |
                       uint32_t(t.hour) << 10 | uint32_t(t.minute) << 4 | uint32_t(t.second / 4);
    // The low byte comes first.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(word >> shift));
}

// The optional header is padded with zeros to 16 bytes. Then come four 16-byte points (time word,
// four longitude bytes, four latitude bytes, four zeros) and 16 bytes of 0xFF. Without a header
// the file starts at the first point.
TBytes loggerFile(const char* header, bool variantB) {
    TBytes file;
    if (header) {
        file.assign(header, header + std::strlen(header));
        file.resize(16, 0);
    }
    for (int i = 0; i < 4; ++i) {
        // The points are at 07:00:00, 07:02:08, 07:04:16 and 07:06:24.
        putTimeWord(file, variantB, TTimeFields{2024, 5, 14, 7, 2 * i, 8 * i});
        const uint8_t lon[4] = {16, uint8_t(36 + i), 50, 0};
        // Only the last point has bit 0x80 set in its second latitude byte (12 | 0x80 = 0x8C).
        const uint8_t lat[4] = {49, uint8_t(12 | 0x80 * (i == 3)), 34, 56};
        file.insert(file.end(), lon, lon + 4);
        file.insert(file.end(), lat, lat + 4);
        file.insert(file.end(), 4, 0);
    }
    file.insert(file.end(), 16, 0xFF);
    return file;
}

// Variant A and variant B, each with its header, and a variant-A file without a header.
void writeGpsLogs(const SeedWriter& seeds) {
    seeds.write("gps", "variant-a", loggerFile("EverMore", false));
    seeds.write("gps", "variant-b", loggerFile("EverMoreV1.01", true));
    seeds.write("gps", "blockless", loggerFile(nullptr, false));
}

// "$" + body + "*" + its checksum, and the line end.
std::string nmeaSentence(const std::string& body) {
    // The four chars hold '*', two hex digits and the NUL; snprintf truncates anything longer.
    char checksum[4];
    std::snprintf(checksum, sizeof checksum, "*%02X", nmeaChecksum(body));
    return "$" + body + checksum + "\r\n";
}

// Tracks of phones and receivers: GPX 1.0 and 1.1, NMEA with RMC, GGA and other sentences.
void writeGpsTracks(const SeedWriter& seeds) {
    std::string points;
    // Latitudes 49.200 to 49.203 and longitudes 16.600 to 16.603 are built by appending the digit,
    // with times from 07:00:30 to 07:03:30.
    for (int i = 0; i < 4; ++i)
        points += "<trkpt lat=\"49.20" + std::to_string(i) + "\" lon=\"16.60" + std::to_string(i) +
                  "\"><ele>230.5</ele><time>2024-05-14T07:0" + std::to_string(i) +
                  ":30Z</time></trkpt>";
    seeds.write("gpx", "gpx-1.0-track",
                "<?xml version=\"1.0\"?>\n<gpx version=\"1.0\" creator=\"seed\" "
                "xmlns=\"http://www.topografix.com/GPX/1/0\"><trk><trkseg>" +
                    points + "</trkseg></trk></gpx>\n");
    // A prefixed namespace, southern latitudes, a fractional second and a +02:00 offset: the first
    // time is 07:00:00.5 in UTC, 30 s before the second.
    seeds.write("gpx", "gpx-1.1-route",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<g:gpx version=\"1.1\" "
                "xmlns:g=\"http://www.topografix.com/GPX/1/1\"><g:rte>"
                "<g:rtept lat=\"-33.9\" lon=\"151.2\"><g:time>2024-05-14T09:00:00.5+02:00"
                "</g:time></g:rtept><g:rtept lat=\"-33.8\" lon=\"151.3\"><g:time>"
                "2024-05-14T07:01:00Z</g:time></g:rtept></g:rte></g:gpx>\n");
    std::string log;
    for (int i = 0; i < 3; ++i) {
        // "071030.00", "071130.00" and "071230.00", one per round.
        const std::string time = "07" + std::to_string(10 + i) + "30.00";
        log += nmeaSentence("GPRMC," + time + ",A,4912.3456,N,01636.5000,E,0.4,87.1,140524,,,A");
        log +=
            nmeaSentence("GPGGA," + time + ",4912.3456,N,01636.5000,E,1,08,0.9,230.5,M,44.1,M,,");
        log += nmeaSentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00");
    }
    // A final RMC with status V and empty position fields.
    log += nmeaSentence("GNRMC,235959,V,,,,,,,140524,,,N");
    seeds.write("nmea", "rmc-gga", log);
}

}  // namespace

// Exits with 2 on a usage error and 1 on any std::exception, such as a failed copy or load. The
// protocols are loaded once and shared by every writer that needs them.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    try {
        const SeedWriter seeds{fs::path(argv[1])};
        sim::TProtocolLibrary library;
        library.load((kSource / "protocols").string());
        writeImages(seeds, library.protocols());
        writeProtocolPairs(seeds, library.protocols());
        writeConfiguration(seeds);
        writeDataFiles(seeds, library.protocols());
        writeGpsLogs(seeds);
        writeGpsTracks(seeds);
        writeTableReplies(seeds);
        writeIdentities(seeds);
        writeOnlineLists(seeds, library.protocols());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}

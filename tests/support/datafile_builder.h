// Builds data files byte by byte as the format tables lay them out: the class name, the memory
// image, from 10a on the descriptions and notes, from 12 on the N-table, from 13 on the GPS log.
// Numbers little-endian, strings ended by one zero byte. It shares nothing with the program's
// streams and records, so that a mistake made the same way in their writing and their reading
// still shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

class DataFileBuilder {
  public:
    // One N-table entry as the table stores it.
    struct NEntry {
        int id;
        std::string plant, part, result, source, version;
        int dataType;
        float koef[4];
    };
    // One GPS fix: the packed time stamp (local time), then latitude and longitude.
    struct Fix {
        uint32_t time;
        int32_t latDegrees;
        double latMinutes;
        char latHemisphere;
        int32_t lonDegrees;
        double lonMinutes;
        char lonHemisphere;
    };

    explicit DataFileBuilder(const std::string& className) { string(className); }

    // The length, then the bytes.
    DataFileBuilder& image(const std::vector<uint8_t>& bytes) {
        int32(int32_t(bytes.size()));
        return raw(bytes);
    }
    // The count, each description, then the notes.
    DataFileBuilder& descriptions(const std::vector<std::string>& texts, const std::string& notes) {
        int32(int32_t(texts.size()));
        for (const std::string& text : texts)
            string(text);
        return string(notes);
    }
    // The entries in increasing id order, then the terminating zero byte.
    DataFileBuilder& nTable(const std::vector<NEntry>& entries) {
        for (const NEntry& e : entries) {
            byte(e.id);
            string(e.plant).string(e.part).string(e.result).string(e.source).string(e.version);
            byte(e.dataType);
            for (float k : e.koef)
                f32(k);
        }
        return byte(0);
    }
    // The count, then 30 bytes a fix.
    DataFileBuilder& gps(const std::vector<Fix>& fixes) {
        int32(int32_t(fixes.size()));
        for (const Fix& f : fixes) {
            u32(f.time).int32(f.latDegrees).f64(f.latMinutes).byte(f.latHemisphere);
            int32(f.lonDegrees).f64(f.lonMinutes).byte(f.lonHemisphere);
        }
        return *this;
    }

    DataFileBuilder& byte(int value) {
        bytes.push_back(char(uint8_t(value)));
        return *this;
    }
    DataFileBuilder& u32(uint32_t value) {
        return byte(int(value & 0xFF))
            .byte(int(value >> 8 & 0xFF))
            .byte(int(value >> 16 & 0xFF))
            .byte(int(value >> 24));
    }
    DataFileBuilder& int32(int32_t value) { return u32(uint32_t(value)); }
    DataFileBuilder& f32(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return u32(bits);
    }
    DataFileBuilder& f64(double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        return u32(uint32_t(bits)).u32(uint32_t(bits >> 32));
    }
    DataFileBuilder& string(const std::string& text) {
        bytes += text;
        return byte(0);
    }
    DataFileBuilder& raw(const std::vector<uint8_t>& data) {
        bytes.append(data.begin(), data.end());
        return *this;
    }

    std::string bytes;
};

}  // namespace testing_support

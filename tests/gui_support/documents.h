// Data files and records for the desktop program's tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "data/records.h"
#include "foundation/storable.h"

namespace gui_test {

// A record of the oldest generation holding the items as floats.
inline ko::TRef<verdimet::TVmData> legacyRecord(const std::vector<float>& items,
                                                bool modified = false) {
    std::vector<uint8_t> image(items.size() * 4);
    if (!items.empty()) std::memcpy(image.data(), items.data(), image.size());
    auto record = ko::TRef<verdimet::TVmData>::adopt(new verdimet::TVerdimetRecord(image));
    record->setModified(modified);
    return record;
}

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

inline void saveRecord(verdimet::TVmData& record, const QString& path) {
    ko::saveTo(record, path.toStdString());
}

// A GPS logger file with one fix of 3 May 2012, 08:30:20 UTC.
inline std::vector<uint8_t> gpsLoggerFile() {
    std::vector<uint8_t> bytes(16, 0);
    std::memcpy(bytes.data(), "EverMore", 8);
    const uint32_t word = uint32_t(12) << 24 | 5u << 20 | 3u << 15 | 8u << 10 | 30u << 4 | 5u;
    const uint8_t record[16] = {uint8_t(word),
                                uint8_t(word >> 8),
                                uint8_t(word >> 16),
                                uint8_t(word >> 24),
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0xEE,
                                0xEE,
                                0xEE,
                                0xEE};
    bytes.insert(bytes.end(), record, record + 16);
    return bytes;
}

}  // namespace gui_test

namespace gui_test {

// The record a download of the memory image we ship (every kind of value) gives.
inline ko::TRef<verdimet::TVmData> sampleRecord() {
    std::ifstream in(VERDIMET_SOURCE_DIR "/samples/sample.img", std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    return verdimet::createRecordForFormat(14, std::move(image), nullptr);
}

}  // namespace gui_test

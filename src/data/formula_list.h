// The formula library: the protocols the configuration knows, each a reference program and a
// formula document, and the look-up that finds the formulas of a measured protocol.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/measure_value.h"
#include "data/protocol.h"
#include "foundation/base.h"
#include "xml/tree.h"

namespace verdimet {

class TFormulaList : public virtual ko::TBase {
  public:
    // The file a protocol's program is written to when no reference program matches it.
    static constexpr const char* kUnknownProgram = "unknown.pbin";
    // A reference program longer than a memory image entry can hold never matches a
    // measurement; a larger file is no program.
    static constexpr int kMaxProgramLength = 65535;
    // Programs whose comparison is remembered; a list of more starts afresh.
    static constexpr size_t kMaxRememberedPrograms = 1024;

    // The new list becomes the process's instance until it is destroyed.
    TFormulaList();
    ~TFormulaList() override;
    TFormulaList(const TFormulaList&) = delete;
    TFormulaList& operator=(const TFormulaList&) = delete;

    // The process's formula library: the list made last, or an empty one made on first use.
    static TFormulaList* instance();

    // Reads the catalogue ("<folder>/config/protocols.xml") and, for every entry of its first
    // PROTOCOLS element, the formula document and the reference program named there, both in
    // "<folder>/protocols/". Without a PROTOCOLS element nothing is loaded. Errors (a file that
    // cannot be read, a missing attribute, a program of the wrong size) are raised; the entries
    // read before stay loaded.
    void load(const std::string& cataloguePath);

    // The formula document of the first reference program equal to the protocol (same length
    // and compare true), or null. The outcome is remembered by the program's bytes, so a
    // program is compared with the references (and the comparison logged) once.
    const ko::TXmlTree* find(const TProtocol& protocol) const;

    // Appends the formula documents of the value and its previous values, in that order, to
    // the queue. At the first protocol without a document it writes that program to
    // "protocols/unknown.pbin" (or, where that cannot be written, to the user's data folder)
    // and returns false; the documents appended so far stay. True for no value.
    bool collect(const TMeasureValue* value, TMeasureValue::TFormulaQueue& queue);

    // Whether the queue holds a document for the value and for each of its previous values.
    bool resolveUnknown(const TMeasureValue* value,
                        const TMeasureValue::TFormulaQueue& queue) const;

    // The folder holding "protocols/" (the catalogue's folder's parent once loaded).
    const std::string& folder() const { return folder_; }
    // Where the program of the last unrecognised protocol was written; empty when none was
    // or when it could not be written anywhere.
    const std::string& unknownFile() const { return unknownFile_; }

    // SHA-256 (hex) over the files the last load read, in the order read: the same text for the
    // same configuration, another for any change of a formula, program or the catalogue; "" before
    // a load.
    const std::string& fingerprint() const { return fingerprint_; }

    // The entries, in catalogue order.
    int count() const { return int(protocols_.size()); }
    const TProtocol& protocol(int index) const { return *protocols_.at(size_t(index)); }
    const ko::TXmlTree& document(int index) const { return *trees_.at(size_t(index)); }

  private:
    void writeUnknown(const TProtocol& protocol);
    // The position of the first reference program equal to the protocol, or -1.
    int compareWithReferences(const TProtocol& protocol) const;

    ko::TXmlTree catalogue_;
    std::vector<std::unique_ptr<ko::TXmlTree>> trees_;
    std::vector<std::unique_ptr<TProtocol>> protocols_;
    std::string folder_;
    std::string unknownFile_;
    std::string fingerprint_;
    // Program bytes -> what compareWithReferences found; views on several threads may ask.
    mutable std::mutex matchesLock_;
    mutable std::map<std::vector<uint8_t>, int> matches_;
};

// The folders a configuration is looked for in, in this order: the user's own (ko::userDataFolder,
// so that an edited catalogue survives an upgrade of the program), the program's folder, the
// "../share/verdimet" beside it (an installed program), and, only while the program runs from
// its build tree, the source tree it was built from.
std::vector<std::string> configFolderCandidates();

// The folder holding "config/protocols.xml" and "protocols/": the one given when it is not
// empty (raises when it holds no catalogue), else the first of configFolderCandidates that holds
// one; empty when none does (every protocol is then unknown).
std::string findConfigFolder(const std::string& given);

// "<folder>/config/protocols.xml"
std::string catalogueFile(const std::string& folder);

}  // namespace verdimet

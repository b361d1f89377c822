// A formula set: the formulas of one protocol's formula document, chosen by the names that are
// available when the measurement is computed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xml/node.h"

namespace ko {

class TNumCmd {
  public:
    // An indexed group is repeated for k = 1, 2, ... while its conditions hold, up to here.
    static constexpr int kIndexLimit = 1000;
    // A document asking for more formulas than this is refused as a whole.
    static constexpr size_t kMaxFormulas = 10000;

    // Reads the formulas of the document's first NUMERIX element into this set, replacing what
    // it held. Conditions test against names; the identifier of every accepted formula is
    // appended to it. Never raises: on an error the set is left empty, the log says so, and
    // the names already appended stay.
    void create(std::vector<std::string>& names, const TXmlNode& document);

    // The identifier under which a formula's result is stored in the engine: "Fv/Fm" becomes
    // "FvLFm" (/ L, - M, + P, ( and ) Z, * K, blank _).
    static std::string variableName(const std::string& displayName);

    // Parallel lists, one entry per accepted formula in document order.
    int count() const { return int(formulas_.size()); }
    // "var=term"
    const std::vector<std::string>& formulas() const { return formulas_; }
    // Digits after the decimal point when the result is shown (default 3).
    const std::vector<int32_t>& accuracy() const { return accuracy_; }
    // Shown and logged (default true).
    const std::vector<bool>& visible() const { return visible_; }
    // Handed on to the next measurement of a protocol chain (default false).
    const std::vector<bool>& exported() const { return exported_; }
    // Kept as written (default -1); nothing reads it.
    const std::vector<int32_t>& group() const { return group_; }

  private:
    class TKnownNames;  // the caller's names list with a look-up index

    void clear();
    void readPlainGroup(TKnownNames& names, const TXmlNode& group);
    void readIndexedGroup(TKnownNames& names, const TXmlNode& group);
    void accept(TKnownNames& names, const TXmlNode& formula, const std::string& var,
                const std::string& term);

    std::vector<std::string> formulas_;
    std::vector<int32_t> accuracy_;
    std::vector<bool> visible_;
    std::vector<bool> exported_;
    std::vector<int32_t> group_;
};

}  // namespace ko

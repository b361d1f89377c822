// Formula documents compiled once for the measured values that use them. Reading a document
// into a formula set, splitting each formula text and converting its expressions to postfix
// form depend only on the document and on the names a protocol chain hands on, so a record
// view does that work (and writes its trace to the log) once per document and those names, and
// then only runs the compiled formulas for each value.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/measure_value.h"
#include "numerix/numcmd.h"
#include "numerix/numerix.h"

namespace ko {
class TXmlNode;
}

namespace verdimet {

class TMeasureValue;

// A formula set read for one list of handed-on names, on an engine of its own with the
// standard library. Each formula's expressions are compiled when a value first reaches them,
// so the first value's log reads as it would without compiling ahead.
class TCompiledFormulas {
  public:
    // Reads the document as TNumCmd::create does with these names (an error there leaves an
    // empty set, logged once).
    TCompiledFormulas(const ko::TXmlNode& document, std::vector<std::string> imported);
    TCompiledFormulas(const TCompiledFormulas&) = delete;
    TCompiledFormulas& operator=(const TCompiledFormulas&) = delete;

    // Computes the value's results from its transient, with the exported results of its
    // previous value as variables; replaces the value's results.
    void compute(TMeasureValue& value);

  private:
    struct TFormula {
        std::string text;        // "var=term"
        TResultName name;        // the display name: the text before "="
        std::string identifier;  // the name under which the engine keeps the result
        std::string expression;  // the text after "="
        std::optional<ko::TNumerix::TProgram> assign, read;
        bool broken = false;  // its expression cannot be compiled: it never gives a result
    };

    // Runs "identifier = expression", then "identifier"; raises as evaluate does, except for a
    // formula whose expression failed to compile before, which only clears the stack.
    void evaluate(TFormula& formula);

    ko::TNumCmd set_;
    ko::TNumerix engine_;
    std::vector<TFormula> formulas_;
};

// The compiled formula sets of one owner (a record view's walk), by document and handed-on
// names. The documents must outlive the cache; it is used by one thread at a time.
class TFormulaCache {
  public:
    TCompiledFormulas& get(const ko::TXmlNode& document, const std::vector<std::string>& imported);

  private:
    using TKey = std::pair<const ko::TXmlNode*, std::vector<std::string>>;
    std::map<TKey, std::unique_ptr<TCompiledFormulas>> sets_;
};

}  // namespace verdimet

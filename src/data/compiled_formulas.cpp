/*
 * Turns a formula document into a formula set once, then computes each measured value with it. The
 * constructor splits every formula text into its name and expression. compute resets the engine
 * and seeds it with the previous value's exported results and with the samples as the map F. It
 * then evaluates the formulas in order, reading each result off the stack. TFormulaCache keeps one
 * compiled set per document address and list of handed-on names.
 */
#include "data/compiled_formulas.h"

#include "data/measure_value.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "numerix/library.h"

namespace verdimet {

TCompiledFormulas::TCompiledFormulas(const ko::TXmlNode& document,
                                     std::vector<std::string> imported) {
    ko::registerLibrary(engine_);
    set_.create(imported, document);
    for (const std::string& text : set_.formulas()) {
        TFormula formula;
        formula.text = text;
        // A run of "=" separates like one: an expression cannot hold one.
        formula.name = ko::getToken(text, 1, "=");
        formula.expression = ko::getToken(text, 2, "=");
        formula.identifier = ko::TNumCmd::variableName(formula.name);
        formulas_.push_back(std::move(formula));
    }
}

void TCompiledFormulas::evaluate(TFormula& formula) {
    if (formula.broken) {
        engine_.clearStack();  // as after the error its compiling raised
        return;
    }
    try {
        // The assignment and the read are compiled on first use and reused afterwards. Only a
        // failed assignment compile marks the formula broken, and the rethrow lets compute clear
        // the stack.
        if (!formula.assign)
            formula.assign = engine_.compile(formula.identifier + " = " + formula.expression);
    } catch (const ko::Exception&) {
        formula.broken = true;  // logged once, by the compiler
        throw;
    }
    engine_.run(*formula.assign);
    if (!formula.read) formula.read = engine_.compile(formula.identifier);
    engine_.run(*formula.read);
}

void TCompiledFormulas::compute(TMeasureValue& value) {
    value.results.clear();
    // With no formulas the results stay empty and the engine is not touched at all.
    if (formulas_.empty()) return;
    value.results.reserve(formulas_.size());
    // Clearing the stack and variables leaves nothing from the value computed before, except the
    // exported results set just below.
    engine_.clearStack();
    engine_.clearVariables();
    if (value.previous) {
        for (const TMeasureValue::TNumInfo& result : value.previous->results)
            if (result.exported) engine_.setVariable(result.name, new ko::TDoubleVar(result.value));
    }

    auto* f = new ko::TMapVar();
    engine_.setVariable("F", f);
    f->reserve(value.samples.size());
    // Times and samples are read at the same index, so times must hold at least as many entries as
    // samples.
    for (size_t i = 0; i < value.samples.size(); ++i)
        f->addNumber(value.times[i], value.samples[i]);

    for (size_t i = 0; i < formulas_.size(); ++i) {
        TFormula& formula = formulas_[i];
        try {
            evaluate(formula);
        } catch (const ko::Exception&) {
            engine_.clearStack();
        }
        ko::TDoubleVar* result = nullptr;
        // A formula that raised or left no double gives no result, so results can be shorter than
        // formulas; accuracy, visible and exported are still indexed by the formula's position i.
        if (!engine_.popDouble(result)) continue;
        TMeasureValue::TNumInfo info;
        info.name = formula.name;
        info.value = result->value;
        info.accuracy = set_.accuracy()[i];
        info.visible = set_.visible()[i];
        info.exported = set_.exported()[i];
        result->release();
        if (info.visible && ko::logIsOpen())  // the number's text only when it is written
            ko::logLine({info.name.str(), " [", formula.text, "] ", ko::fixedText(info.value, 6),
                         "\n"});  // as "%s [%s] %f\n" writes it
        value.results.push_back(std::move(info));
    }
}

TCompiledFormulas& TFormulaCache::get(const ko::TXmlNode& document,
                                      const std::vector<std::string>& imported) {
    // operator[] makes an empty slot for a new key, and the set is built then, so each document
    // address with each name list is compiled only once.
    std::unique_ptr<TCompiledFormulas>& set = sets_[TKey(&document, imported)];
    if (!set) set = std::make_unique<TCompiledFormulas>(document, imported);
    return *set;
}

}  // namespace verdimet

// Helpers for the Numerix tests: an engine with the standard library and a readable picture of
// its operand stack.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "foundation/log.h"
#include "numerix/library.h"
#include "numerix/numerix.h"

namespace numerix_test {

// The stack from bottom to top: numbers as "%g", strings in double quotes, unbound names as
// "name:" and the name, anything else by its type name.
inline std::string describe(const ko::TNumerixStack& stack) {
    std::string out;
    for (const ko::TNumerixVar* v : stack) {
        if (!out.empty()) out += ' ';
        if (auto d = dynamic_cast<const ko::TDoubleVar*>(v))
            out += ko::formatText("%g", d->value);
        else if (auto s = dynamic_cast<const ko::TStringVar*>(v))
            out += '"' + s->text + '"';
        else if (auto n = dynamic_cast<const ko::TNamedVar*>(v))
            out += "name:" + n->name();
        else
            out += v->typeName();
    }
    return out;
}

// Evaluates and returns the stack picture, or the error text; the stack is emptied after.
inline std::string run(ko::TNumerix& engine, const std::string& expression) {
    std::string result;
    try {
        engine.evaluate(expression);
        result = describe(engine.stack());
    } catch (const ko::Exception& e) {
        result = e.what();
    }
    engine.clearStack();
    return result;
}

struct Case {
    std::string expression;
    std::string expected;  // the stack picture, or the error text
};

inline void expectCases(ko::TNumerix& engine, std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(run(engine, c.expression), c.expected) << c.expression;
}

// An engine with the standard library.
class LibraryEngine : public ko::TNumerix {
  public:
    LibraryEngine() { ko::registerLibrary(*this); }

    // Stores a series of numbers under the name: number objects, or plain numbers as a
    // transient's samples are added.
    void setSeries(const std::string& name,
                   std::initializer_list<std::pair<int32_t, double>> samples,
                   bool plainNumbers = false) {
        auto* map = new ko::TMapVar;
        for (auto [time, value] : samples) {
            if (plainNumbers)
                map->addNumber(time, value);
            else
                map->add(time, new ko::TDoubleVar(value));
        }
        setVariable(name, map);
    }
};

}  // namespace numerix_test

// The Numerix expression engine: infix text to postfix by a shunting-yard pass over a table of
// operator priorities, then evaluation on a stack of typed values. The engine knows no operator
// of its own; registerLibrary (numerix/library.h) gives it the standard ones.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/base.h"
#include "numerix/numerixvar.h"

namespace ko {

// The operand stack; its back is the top. One reference is held per element.
using TNumerixStack = std::deque<TNumerixVar*>;

// Takes its operands off the stack, pushes its result if it has one and returns true; returns
// false when an operand is missing or of the wrong kind.
using NumerixFunction = std::function<bool(TNumerixStack&)>;

// Removes the top element and hands it over with its reference when it is a T. Returns null for
// an empty stack; an element of another kind is removed and released.
template <class T>
TRef<T> popAs(TNumerixStack& stack) {
    if (stack.empty()) return TRef<T>();
    TRef<TNumerixVar> top = TRef<TNumerixVar>::adopt(stack.back());
    stack.pop_back();
    if constexpr (std::is_same_v<T, TDoubleVar>)
        return TRef<T>::retain(top->asDouble());  // every arithmetic operand: the cheap test
    else
        return TRef<T>::retain(dynamic_cast<T*>(top.get()));
}

class TNumerix : public virtual TBase {
  public:
    struct TPriority {
        int32_t priority;  // higher binds tighter
        int32_t count;     // operands taken from the stack
    };

    // An expression converted once, its names and operators looked up, for running any number
    // of times on the engine that compiled it, while that engine's library stays as it was.
    class TProgram {
      private:
        friend class TNumerix;
        struct TStep {
            std::string field;                    // the postfix token
            const TPriority* function = nullptr;  // an operator or function; else an operand:
            const std::map<std::string, NumerixFunction>* implementations = nullptr;
            size_t slot = 0;  // the variable of this name, when one is bound at run time
            enum class TLiteral { number, string, name } literal = TLiteral::name;
            double number = 0;
        };
        const TNumerix* engine_ = nullptr;
        std::vector<TStep> steps_;
    };

    TNumerix() = default;
    TNumerix(const TNumerix&) = delete;
    TNumerix& operator=(const TNumerix&) = delete;
    ~TNumerix() override;

    void registerPriority(const std::string& name, int32_t priority, int32_t count);
    // signature: the operands' type names, deepest first, joined by "|" ("map[double]|double").
    void registerFunction(const std::string& name, const std::string& signature,
                          NumerixFunction function);
    // Takes over one reference to the value, replacing (and releasing) any earlier one.
    void setVariable(const std::string& name, TNumerixVar* value);
    // The variable's value (the engine keeps the reference), or null.
    TNumerixVar* variable(const std::string& name) const;

    // Converts and evaluates; the results stay on the stack. Errors are raised, and whatever
    // was pushed or assigned before them stays. The same as run(compile(expression)).
    void evaluate(const std::string& expression);
    // Converts the expression and writes its trace to the log: the expression and its postfix
    // form. Raises as toPostfix does.
    TProgram compile(const std::string& expression);
    // Evaluates a program this engine compiled, as evaluate does, without a trace.
    void run(const TProgram& program);
    // Releases every variable; the library stays, and so do the programs compiled.
    void clearVariables();
    // The postfix text, every token followed by one blank. Raises
    // "TNumerix::toPostfix -> unbalanced bracket" for a closing bracket without an opening one.
    std::string toPostfix(const std::string& expression) const;

    TNumerixStack& stack() { return stack_; }
    // Each removes the top element; true when it was of the asked kind, which then passes to
    // the caller with its reference. False on an empty stack or another kind (released).
    bool popDouble(TDoubleVar*& out);
    bool popVariable(TNamedVar*& out);
    bool popMap(TMapVar*& out);
    void clearStack();

  private:
    using TStep = TProgram::TStep;
    void runFunction(const TStep& step);
    void pushOperand(const TStep& step);
    // The position of the name in variables_, added unbound when new.
    size_t slot(const std::string& name);

    // Variables by name: each name keeps its place, and its value (null while unbound) one
    // reference.
    std::unordered_map<std::string, size_t> slots_;
    std::vector<TNumerixVar*> variables_;
    std::string signature_;  // built anew for every call, kept for its capacity
    TNumerixStack stack_;
    std::map<std::string, TPriority> priorities_;
    std::map<std::string, std::map<std::string, NumerixFunction>> functions_;
};

}  // namespace ko

/*
 * Turns an infix expression into postfix text and runs it on a stack of reference-counted values.
 * nextToken splits the text, and toPostfix orders the tokens by each name's registered priority.
 * compile turns each postfix field into a step: a registered name becomes a function step,
 * anything else an operand with a variable slot and, where it reads as one, a number or string
 * literal. run pushes operands, preferring a variable bound to the slot, and dispatches each
 * function on its operands' types. Variables and the stack persist between evaluations.
 */
#include "numerix/numerix.h"

#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/log.h"

namespace ko {
namespace {

// Adjacent bytes from this set join into one token, so "<=" is a single token, but "2*-3" gives
// "*-", which is looked up as a whole.
const char kOperatorBytes[] = "+-/*&|!~<>=%#$^[{,";
const char kNumberBytes[] = "0123456789.";

bool isOperatorByte(char c) {
    return c != '\0' && std::strchr(kOperatorBytes, c) != nullptr;
}
bool isNumberByte(char c) {
    return c != '\0' && std::strchr(kNumberBytes, c) != nullptr;
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isNameStart(char c) {
    return isLetter(c) || c == '_' || c == '\'';
}
bool isNameByte(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the token that starts at or after pos and moves pos past it. An empty token ends the
// expression: the end of the text or a byte that starts no token (a tab, a ';', ...).
std::string nextToken(const std::string& text, size_t& pos) {
    const size_t n = text.size();
    // Blanks and ']' only separate tokens, while '[' is an operator byte.
    while (pos < n && (text[pos] == ' ' || text[pos] == ']'))
        ++pos;
    if (pos == n) return std::string();
    const size_t start = pos;
    const char c = text[pos];
    auto runOf = [&](bool (*belongs)(char)) {
        while (pos < n && belongs(text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    };
    if (c == '(' || c == ')' || c == '}') {
        ++pos;
        return text.substr(start, 1);
    }
    if (isOperatorByte(c)) return runOf(isOperatorByte);
    // Digits and points form one run: "1.2.3" is a single token, and reading it as a number stops
    // at "1.2".
    if (isNumberByte(c)) return runOf(isNumberByte);
    // A name starts with a letter, '_' or an apostrophe and may go on with digits.
    if (isNameStart(c)) return runOf(isNameByte);
    if (c == '"') {
        // A literal keeps both quotes; one left open ends with the expression.
        size_t close = text.find('"', start + 1);
        pos = close == std::string::npos ? n : close + 1;
        return text.substr(start, pos - start);
    }
    return std::string();
}

// The number a field begins with, in the grammar of a "%lf" conversion without its
// white space, "inf" or "nan": sign, digits, point, digits, exponent. The rest is ignored.
bool readNumber(const std::string& field, double& value) {
    size_t i = 0;
    const size_t n = field.size();
    if (i < n && (field[i] == '+' || field[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && isDigit(field[i]))
        ++i, ++digits;
    if (i < n && field[i] == '.') {
        ++i;
        while (i < n && isDigit(field[i]))
            ++i, ++digits;
    }
    // At least one digit is needed, before or after the point: ".5" reads 0.5, while "." and "-"
    // read nothing.
    if (digits == 0) return false;
    if (i < n && (field[i] == 'e' || field[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (field[j] == '+' || field[j] == '-')) ++j;
        // An exponent without digits is left out: "2e" reads 2, and "2.5e3x" reads 2500.
        if (j < n && isDigit(field[j])) {
            while (j < n && isDigit(field[j]))
                ++j;
            i = j;
        }
    }
    // The full stop is the decimal point whatever the process locale says.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    std::string number = field.substr(0, i);
    value = strtod_l(number.c_str(), nullptr, cLocale);
    return true;
}

bool isMarker(const std::string& name) {
    return name.empty();
}

}  // namespace

TNumerix::~TNumerix() {
    // Releases the references on the stack and in the variables before the tables are cleared.
    clearStack();
    clearVariables();
    functions_.clear();
    priorities_.clear();
}

void TNumerix::registerPriority(const std::string& name, int32_t priority, int32_t count) {
    // Registering a name again replaces its priority and count.
    priorities_[name] = TPriority{priority, count};
}

void TNumerix::registerFunction(const std::string& name, const std::string& signature,
                                NumerixFunction function) {
    // One name may have several implementations, one per signature; the same signature registered
    // again replaces the earlier one.
    functions_[name][signature] = std::move(function);
}

size_t TNumerix::slot(const std::string& name) {
    // A new name gets the next index and an empty entry. Slots are never removed, so the indices
    // held by compiled steps stay valid.
    auto [found, added] = slots_.try_emplace(name, variables_.size());
    if (added) variables_.push_back(nullptr);
    return found->second;
}

void TNumerix::setVariable(const std::string& name, TNumerixVar* value) {
    // Store before releasing: the new value may be the old object itself.
    TNumerixVar* old = std::exchange(variables_[slot(name)], value);
    if (old) old->release();
}

TNumerixVar* TNumerix::variable(const std::string& name) const {
    auto found = slots_.find(name);
    return found == slots_.end() ? nullptr : variables_[found->second];
}

void TNumerix::clearVariables() {
    for (TNumerixVar*& value : variables_)
        if (value) std::exchange(value, nullptr)->release();
}

std::string TNumerix::toPostfix(const std::string& expression) const {
    struct fn_op {
        std::string name;  // empty for a bracket marker
        int32_t priority;
    };
    // The marker's priority of -100 lies below every registered priority, so no operator pops past
    // an open bracket.
    const fn_op marker{std::string(), -100};
    std::vector<fn_op> ops;
    std::string output;
    auto emit = [&] {
        output += ops.back().name;
        output += ' ';
        ops.pop_back();
    };

    size_t pos = 0;
    for (std::string token = nextToken(expression, pos); !token.empty();
         token = nextToken(expression, pos)) {
        const char first = token[0];
        // '(' only opens a group. '{' opens one and then, as a registered name, is pushed above
        // its marker, so "s{t}" gives "s t {".
        if (first == '(' || first == '{') {
            ops.push_back(marker);
            if (first == '(') continue;
        }
        auto registered = priorities_.find(token);
        if (registered != priorities_.end()) {
            const int32_t p = registered->second.priority;
            // Using >= makes equal priorities associate to the left: "5-2-1" gives "5 2 - 1 -".
            while (!ops.empty() && ops.back().priority >= p)
                emit();
            ops.push_back(fn_op{token, p});
        } else if (first == ')' || first == '}') {
            while (!ops.empty() && !isMarker(ops.back().name))
                emit();
            if (ops.empty()) raiseError("TNumerix::toPostfix -> unbalanced bracket");
            ops.pop_back();
            if (!ops.empty() && ops.back().priority == 100) emit();
        } else if (first == ',') {
            // A comma flushes its argument's operators but keeps the bracket open, so
            // "maxi(s,1,2)" gives "s 1 2 maxi".
            while (!ops.empty() && !isMarker(ops.back().name))
                emit();
        } else {
            output += token;
            output += ' ';
        }
    }
    // A '(' left open emits its marker's empty name here, which compile then skips as spacing.
    while (!ops.empty())
        emit();
    return output;
}

void TNumerix::evaluate(const std::string& expression) {
    run(compile(expression));
}

TNumerix::TProgram TNumerix::compile(const std::string& expression) {
    const std::string postfix = toPostfix(expression);
    logMessage("TNumerix::evaluate -> %s\n", expression.c_str());
    logMessage("postfix -> %s\n", postfix.c_str());

    TProgram program;
    program.engine_ = this;
    size_t pos = 0;
    while (true) {
        pos = postfix.find_first_not_of(' ', pos);
        if (pos == std::string::npos) break;
        size_t end = postfix.find(' ', pos);
        if (end == std::string::npos) end = postfix.size();
        TStep step;
        step.field = postfix.substr(pos, end - pos);
        pos = end;

        auto registered = priorities_.find(step.field);
        if (registered != priorities_.end()) {
            // Function steps are decided here, so a name must be registered before compile, and a
            // field compiled as an operand stays one.
            step.function = &registered->second;
            auto implementations = functions_.find(step.field);
            if (implementations != functions_.end())
                step.implementations = &implementations->second;
        } else {
            // A variable of the name wins at run time; what the field is otherwise is known now.
            step.slot = slot(step.field);
            const std::string& field = step.field;
            if (readNumber(field, step.number))
                step.literal = TStep::TLiteral::number;
            else if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
                step.literal = TStep::TLiteral::string;
        }
        program.steps_.push_back(std::move(step));
    }
    return program;
}

void TNumerix::run(const TProgram& program) {
    // Slot indices belong to one engine, so a program runs only on the engine that compiled it.
    if (program.engine_ != this) raiseError("TNumerix::run -> a program of another engine");
    for (const TStep& step : program.steps_) {
        if (step.function)
            runFunction(step);
        else
            pushOperand(step);
    }
}

void TNumerix::runFunction(const TStep& step) {
    const char* name = step.field.c_str();
    const int32_t count = step.function->count;
    // count operands must be present, so "+" with one entry on the stack raises.
    if (count < 0 || stack_.size() < size_t(count))
        raiseError("TNumerix::evaluate error in function %s", name);
    if (!step.implementations) raiseError("TNumerix::evaluate error in function %s", name);
    signature_.clear();
    // Lists the types of the top count entries from the deepest up, such as
    // "map[double]|double|double" for a series and two numbers.
    for (size_t i = stack_.size() - size_t(count); i < stack_.size(); ++i) {
        if (!signature_.empty()) signature_ += '|';
        signature_ += stack_[i]->typeName();
    }
    auto function = step.implementations->find(signature_);
    // A missing implementation for these types, or one that returns false, raises with the
    // function's name.
    if (function == step.implementations->end() || !function->second(stack_))
        raiseError("TNumerix::evaluate error in function %s", name);
}

void TNumerix::pushOperand(const TStep& step) {
    // A bound variable takes precedence over the literal reading, even for a field that reads as a
    // number. It is pushed shared, with one more reference.
    if (TNumerixVar* bound = variables_[step.slot]) {
        bound->addRef();
        stack_.push_back(bound);
        return;
    }
    switch (step.literal) {
        case TStep::TLiteral::number:
            stack_.push_back(new TDoubleVar(step.number));
            break;
        case TStep::TLiteral::string:
            // The quotes are stripped before the text is pushed.
            stack_.push_back(new TStringVar(step.field.substr(1, step.field.size() - 2)));
            break;
        case TStep::TLiteral::name:
            // An unbound name pushes a named variable, which "=" and "double" can bind.
            stack_.push_back(new TNamedVar(this, step.field));
            break;
    }
}

bool TNumerix::popDouble(TDoubleVar*& out) {
    // Returns true only when the top had the wanted type; the object leaves its TRef, so the
    // reference passes to the caller.
    out = popAs<TDoubleVar>(stack_).detach();
    return out != nullptr;
}

bool TNumerix::popVariable(TNamedVar*& out) {
    out = popAs<TNamedVar>(stack_).detach();
    return out != nullptr;
}

bool TNumerix::popMap(TMapVar*& out) {
    out = popAs<TMapVar>(stack_).detach();
    return out != nullptr;
}

void TNumerix::clearStack() {
    while (!stack_.empty()) {
        TNumerixVar* top = stack_.back();
        stack_.pop_back();
        // Releases each reference the stack held, top first.
        top->release();
    }
}

}  // namespace ko

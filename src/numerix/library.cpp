/*
 * Implements the language's built-in operators and curve functions and registers them on an
 * engine. Each function pops its operands from the engine's stack, right operand first, and pushes
 * one result. It returns false when an operand is missing or has the wrong type, which the engine
 * reports as an error in that function. registerLibrary first gives every name a priority and an
 * operand count, which drive parsing and the stack check. It then registers the implementations,
 * keyed by operand types joined with '|', bottom of the stack first. Arithmetic results pass
 * through a check that raises on overflow and invalid operations.
 */
#include "numerix/library.h"

#include <cmath>
#include <limits>
#include <optional>

#include "foundation/log.h"

namespace ko {
namespace {

// Arithmetic reports what the floating-point unit would trap: an infinite result from finite
// operands (overflow, division by zero) and a NaN from operands that were no NaN (invalid
// operation). Quiet NaNs and infinities that come in pass through.
bool isFloatError(double a, double b, double result) {
    // A NaN result is an error only when neither operand was NaN: inf - inf raises, while NaN + 1
    // passes through.
    if (std::isnan(result)) return !std::isnan(a) && !std::isnan(b);
    // 1e308 * 10 raises because both operands were finite, while inf + 1 passes.
    return std::isinf(result) && std::isfinite(a) && std::isfinite(b);
}

// Returns the result unchanged; on an error, name is the operator reported in the message.
double checked(const char* name, double a, double b, double result) {
    if (isFloatError(a, b, result))
        raiseError("TNumerix::evaluate -> floating point error in function %s", name);
    return result;
}

double add(double a, double b) {
    return checked("+", a, b, a + b);
}
double subtract(double a, double b) {
    return checked("-", a, b, a - b);
}
double multiply(double a, double b) {
    return checked("*", a, b, a * b);
}
double divide(double a, double b) {
    // Division by zero yields 0 rather than an error, and so does an overflowing quotient such as
    // 1e308 / 1e-10.
    if (b == 0) return 0;
    double result = a / b;
    return isFloatError(a, b, result) ? 0 : result;
}

// Exponents up to this size are applied one multiplication at a time; larger ones by
// squaring, which reaches the same power in a few dozen steps instead of up to 2^31.
constexpr double kStepwiseExponent = 1024;

double integralPower(double a, double exponent) {
    double magnitude = std::fabs(exponent);
    double power = 1;
    if (magnitude <= kStepwiseExponent) {
        // Multiplies a in once per unit of the exponent's integer part, so exponent 3 gives a*a*a.
        for (int i = 0; i < int(magnitude); ++i)
            power *= a;
    } else {
        // Exponent 1025 (binary 10000000001) sets power to a, then squares base ten times up to
        // a^1024 and multiplies that in, which gives a^1025 with two products and ten squarings.
        uint32_t n = uint32_t(magnitude);
        double base = a;
        while (true) {
            if (n & 1) power *= base;
            n >>= 1;
            if (n == 0) break;
            base *= base;
        }
    }
    // A product that overflowed is an error even when its reciprocal would be 0.
    checked("^", a, exponent, power);
    // A negative exponent takes the reciprocal, so 2^-3 gives 0.125. A power of 0 here becomes
    // infinity, which the check in raise turns into an error.
    return exponent < 0 ? 1 / power : power;
}

double raise(double a, double b) {
    // Any base to the 0 gives 1, NaN and 0 included.
    if (b == 0) return 1;
    if (a == 0 && b > 0) return 0;
    double result;
    // Whole exponents within the 32-bit range use repeated multiplication, which handles negative
    // bases (-2^3 gives -8). Other exponents use exp and log, so a negative base such as -8^0.5
    // yields NaN from log and raises.
    if (std::trunc(b) == b && std::fabs(b) <= 2147483647.0)
        result = integralPower(a, b);
    else
        result = std::exp(b * std::log(a));
    return checked("^", a, b, result);
}

// Comparisons push 1 or 0. With a NaN operand, ==, < and <= give 1, while > and >= give 0.
double isEqual(double a, double b) {
    return !(a < b) && !(a > b);
}
double isGreater(double a, double b) {
    return a > b;
}
double isLess(double a, double b) {
    return !(a >= b);
}
double isGreaterOrEqual(double a, double b) {
    return a >= b;
}
double isLessOrEqual(double a, double b) {
    return !(a > b);
}

double roundHalfUp(double x) {
    // Halves round up: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(x + 0.5);
}
double floorOf(double x) {
    // Rounds toward negative infinity, so -1.5 gives -2.
    return std::floor(x);
}
double microseconds(double x) {
    // Times are held in microseconds: us leaves the value as it is, 2 ms gives 2000 and 1.5 s
    // gives 1500000.
    return x;
}
double milliseconds(double x) {
    return x * 1000;
}
double seconds(double x) {
    return (x * 1000) * 1000;
}

void pushNumber(TNumerixStack& stack, double value) {
    stack.push_back(new TDoubleVar(value));
}

// Takes the two operands of a binary function, the right one first.
template <class A, class B>
bool popOperands(TNumerixStack& stack, TRef<A>& a, TRef<B>& b) {
    // Postfix order pushes the left operand first, so the right one is on top.
    b = popAs<B>(stack);
    if (!b) return false;
    a = popAs<A>(stack);
    return bool(a);
}

NumerixFunction unary(double (*op)(double)) {
    return [op](TNumerixStack& stack) {
        TRef<TDoubleVar> x = popAs<TDoubleVar>(stack);
        if (!x) return false;
        pushNumber(stack, op(x->value));
        return true;
    };
}

NumerixFunction binary(double (*op)(double, double)) {
    return [op](TNumerixStack& stack) {
        TRef<TDoubleVar> a, b;
        if (!popOperands(stack, a, b)) return false;
        pushNumber(stack, op(a->value, b->value));
        return true;
    };
}

bool bindName(TNumerixStack& stack) {
    TRef<TNamedVar> a;
    TRef<TDoubleVar> b;
    if (!popOperands(stack, a, b)) return false;
    a->bind(*b);
    return true;
}

bool storeNumber(TNumerixStack& stack) {
    TRef<TDoubleVar> a, b;
    if (!popOperands(stack, a, b)) return false;
    // The left number is the object bound to its name and shared with the engine's variable slot,
    // so this assignment changes the variable itself.
    a->value = b->value;
    return true;
}

bool declareNumber(TNumerixStack& stack) {
    TRef<TNamedVar> name = popAs<TNamedVar>(stack);
    if (!name) return false;
    name->bind(TDoubleVar(0.0));
    return true;
}

// --- functions of a measured curve -----------------------------------------------------------

bool sampleNear(TNumerixStack& stack) {
    TRef<TMapVar> series;
    TRef<TDoubleVar> t;
    if (!popOperands(stack, series, t)) return false;
    // The time is truncated to whole microseconds. When the series gives no element for it, the
    // call ends with false.
    TNumerixVar* element = series->at(timeFromNumber(t->value));
    if (!element) return false;
    stack.push_back(element);  // shared with the series
    return true;
}

// The time of the first maximum.
std::optional<double> firstMaximum(const TMapVar& series) {
    // An empty series gives -1. The strict comparison keeps the earliest of equal maxima, and a
    // non-number entry fails the call.
    double result = -1, best = 0;
    bool first = true;
    for (const TMapVar::TEntry& entry : series.entries()) {
        std::optional<double> v = TMapVar::numberOf(entry);
        if (!v) return std::nullopt;
        if (first || *v > best) {
            best = *v;
            result = entry.time;
            first = false;
        }
    }
    return result;
}

bool maximumOfSeries(TNumerixStack& stack) {
    // Unlike the window functions, this does not refuse an empty series, which yields the time -1.
    TRef<TMapVar> series = popAs<TMapVar>(stack);
    if (!series) return false;
    std::optional<double> result = firstMaximum(*series);
    if (!result) return false;
    pushNumber(stack, *result);
    return true;
}

// The time of the first maximum within a window of times, or the window's start when no value
// there is above the smallest positive number.
std::optional<double> windowMaximum(const TMapVar& series, double a, double b) {
    // The bounds may come in either order; both are converted to whole microseconds.
    const int32_t lo = timeFromNumber(std::fmin(a, b));
    const int32_t hi = timeFromNumber(std::fmax(a, b));
    // Only values above the smallest positive double count, so a window of zeros or negatives
    // yields lo. For example, values 0, 5, 5 at times 10, 20, 30 in the window 0..40 give 20.
    double best = std::numeric_limits<double>::denorm_min();
    double result = lo;
    auto end = series.upperBound(hi);
    for (auto it = series.lowerBound(lo); it != end; ++it) {
        std::optional<double> v = TMapVar::numberOf(*it);
        if (!v) return std::nullopt;
        if (*v > best) {
            best = *v;
            result = it->time;
        }
    }
    return result;
}

// Trapezoids between the samples nearest to from and to, in value x microseconds. A sample
// at time 0 only starts the sum; from after to gives 0.
std::optional<double> integralBetween(const TMapVar& series, double from, double to) {
    // Both ends snap to sample positions; when i is greater than j, the loop does not run and the
    // sum is 0.
    const int i = series.nearestIndex(timeFromNumber(from));
    const int j = series.nearestIndex(timeFromNumber(to));
    int64_t previousTime = 0;
    double previousValue = 0, sum = 0;
    for (int position = i; position <= j; ++position) {
        std::optional<double> v = series.numberAt(position);
        if (!v) return std::nullopt;
        const int64_t t = series.keys()[size_t(position)];
        // With samples 1 at 10 us and 3 at 20 us, the first sample only sets previousTime, and the
        // second adds (3+1)/2*10 = 20.
        if (previousTime != 0)
            sum += (*v + previousValue) / 2 * double(t - previousTime);
        else
            sum = 0;
        previousTime = t;
        previousValue = *v;
    }
    return sum;
}

// The mean of the samples nearest to from and to and of those between; 0 for from after to.
std::optional<double> averageBetween(const TMapVar& series, double from, double to) {
    const int i = series.nearestIndex(timeFromNumber(from));
    const int j = series.nearestIndex(timeFromNumber(to));
    if (i > j) return 0.0;
    double sum = 0;
    for (int position = i; position <= j; ++position) {
        std::optional<double> v = series.numberAt(position);
        if (!v) return std::nullopt;
        sum += *v;
    }
    // For example, values 2, 4 and 9 from i to j give 15/3 = 5.
    return sum / (j - i + 1);
}

NumerixFunction seriesWindow(std::optional<double> (*op)(const TMapVar&, double, double)) {
    return [op](TNumerixStack& stack) {
        TRef<TDoubleVar> a, b;
        // The two numbers are on top and the series is beneath them, so maxi(s, 1, 2) finds s, 1,
        // 2 on the stack.
        if (!popOperands(stack, a, b)) return false;
        TRef<TMapVar> series = popAs<TMapVar>(stack);
        // An empty series is refused before op runs, so the window functions never see one.
        if (!series || series->count() == 0) return false;
        std::optional<double> result = op(*series, a->value, b->value);
        if (!result) return false;
        pushNumber(stack, *result);
        return true;
    };
}

}  // namespace

int32_t timeFromNumber(double value) {
    // For example, -1.9 gives -1 and 3e9 gives 2147483647.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

void registerLibrary(TNumerix& engine) {
    // A higher priority binds tighter: * and / at 40 bind over + and - at 30, and = binds loosest
    // at 5. count is how many stack entries the engine requires before dispatching.
    static const struct {
        const char* name;
        int32_t priority;
        int32_t count;
    } names[] = {
        {"+", 30, 2},        {"-", 30, 2},       {"=", 5, 2},    {"*", 40, 2},    {"/", 40, 2},
        {"==", 40, 2},       {">", 40, 2},       {"<", 40, 2},   {">=", 40, 2},   {"<=", 40, 2},
        {"{", 50, 2},        {"us", 60, 1},      {"ms", 60, 1},  {"s", 60, 1},    {"round", 50, 1},
        {"trunc", 50, 1},    {"double", 50, 1},  {"max", 50, 1}, {"maxi", 50, 3}, {"^", 50, 2},
        {"integral", 50, 3}, {"average", 50, 3},
    };
    for (const auto& entry : names)
        engine.registerPriority(entry.name, entry.priority, entry.count);

    // A signature names the operand types bottom of the stack first, as runFunction builds it from
    // the stack.
    const char* const twoNumbers = "double|double";
    engine.registerFunction("+", twoNumbers, binary(add));
    engine.registerFunction("-", twoNumbers, binary(subtract));
    // An unbound name is pushed as a variable, so "a = 5" matches "variable|double" and binds it.
    // Once bound, the name pushes its number, so a later assignment matches "double|double" and
    // stores into it.
    engine.registerFunction("=", "variable|double", bindName);
    engine.registerFunction("=", twoNumbers, storeNumber);
    engine.registerFunction("*", twoNumbers, binary(multiply));
    engine.registerFunction("/", twoNumbers, binary(divide));
    engine.registerFunction("==", twoNumbers, binary(isEqual));
    engine.registerFunction(">", twoNumbers, binary(isGreater));
    engine.registerFunction("<", twoNumbers, binary(isLess));
    engine.registerFunction(">=", twoNumbers, binary(isGreaterOrEqual));
    engine.registerFunction("<=", twoNumbers, binary(isLessOrEqual));
    engine.registerFunction("{", "map[double]|double", sampleNear);
    engine.registerFunction("us", "double", unary(microseconds));
    engine.registerFunction("ms", "double", unary(milliseconds));
    engine.registerFunction("s", "double", unary(seconds));
    engine.registerFunction("round", "double", unary(roundHalfUp));
    engine.registerFunction("trunc", "double", unary(floorOf));
    engine.registerFunction("double", "variable", declareNumber);
    engine.registerFunction("max", "map[double]", maximumOfSeries);
    engine.registerFunction("maxi", "map[double]|double|double", seriesWindow(windowMaximum));
    engine.registerFunction("^", twoNumbers, binary(raise));
    engine.registerFunction("integral", "map[double]|double|double", seriesWindow(integralBetween));
    engine.registerFunction("average", "map[double]|double|double", seriesWindow(averageBetween));
}

void numerixSelfTest() {
    TNumerix engine;
    registerLibrary(engine);
    // Parses to "5 2 1 * - 3 1 * -", which evaluates to 0; the result stays on the throw-away
    // engine's stack.
    engine.evaluate("5-2*1-3*1");
}

}  // namespace ko

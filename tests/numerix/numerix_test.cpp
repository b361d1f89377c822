#include "numerix/numerix.h"

#include <gtest/gtest.h>

#include <random>

#include "numerix_test_support.h"
#include "support/test_support.h"

using numerix_test::Case;
using numerix_test::expectCases;
using numerix_test::LibraryEngine;
using numerix_test::run;
using testing_support::errorText;
using testing_support::readFile;

namespace ko {
namespace {

TEST(NumerixPostfixTest, ShuntingYardWithTheLibrarysPriorities) {
    LibraryEngine engine;
    const Case cases[] = {
        {"5-2*1-3*1", "5 2 1 * - 3 1 * - "},
        {"2^3^2", "2 3 ^ 2 ^ "},  // equal priorities group to the left
        {"a+b<c", "a b c < + "},  // comparisons bind like "*"
        {"a<b*c", "a b < c * "},
        {"x = (Fm-Fo)/Fm", "x Fm Fo - Fm / = "},
        {"F{t}", "F t { "},  // "{" opens a bracket and is an operator
        {"F{2 ms}", "F 2 ms { "},
        {"F{t-1}", "F t { 1 - "},  // only units bind tighter than "{"
        {"max(F)", "F max "},
        {"max F", "F max "},
        {"F max", "F max "},
        {"2ms", "2 ms "},                 // a unit may follow its number
        {"-3", "3 - "},                   // there is no unary minus
        {"2*-3", "2 *- 3 "},              // "*-" is one token
        {"maxi(F,-5,5)", "F 5 5 maxi "},  // ",-" counts as a comma; the sign is lost
        {"1 ; 2", "1 "},                  // a byte outside the token classes ends it
        {"1\t+2", "1 "},
        {"(1+2", "1 2 +  "},  // an open bracket's marker adds one blank
        {"F{t", "F t {  "},
        {"Fm' ]+ [x", "Fm' [ x + "},  // "]" is skipped, "[" is an operator byte
        {"\"a b\"+1", "\"a b\" 1 + "},
        {"\"open", "\"open "},  // an open literal ends with the expression
        {"1.5.2", "1.5.2 "},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.toPostfix(c.expression), c.expected) << c.expression;
}

// A function of priority exactly 100 is emitted as soon as its bracket closes; any other one
// waits for an operator that does not bind tighter.
TEST(NumerixPostfixTest, APriority100FunctionEndsWithItsBracket) {
    TNumerix engine;
    engine.registerPriority("f", 100, 1);
    engine.registerPriority("g", 99, 1);
    engine.registerPriority("h", 101, 1);
    engine.registerPriority("+", 30, 2);
    const Case cases[] = {
        {"f(1+2) 3", "1 2 + f 3 "},
        {"g(1+2) 3", "1 2 + 3 g "},
        {"h(1+2) 3", "1 2 + 3 h "},
        {"f(1) + 2", "1 f 2 + "},
        {"f{1} 2", "{ 1 f 2 "},     // "}" closes it too; an unregistered
                                    // "{" is an operand
        {"f(g(1)) 2", "1 g f 2 "},  // only the function right before the bracket
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.toPostfix(c.expression), c.expected) << c.expression;
}

TEST(NumerixPostfixTest, AClosingBracketWithoutAnOpeningOneIsRejected) {
    LibraryEngine engine;
    for (const char* expression : {")", "}", "1)", "(1))", "F{t}}", "1+2)*3"})
        EXPECT_EQ(errorText([&] { engine.toPostfix(expression); }),
                  "TNumerix::toPostfix -> unbalanced bracket")
            << expression;
}

TEST(NumerixEvaluateTest, StackAfterEvaluation) {
    LibraryEngine engine;
    expectCases(engine, {
                            {"5-2*1-3*1", "0"},
                            {"2^3^2", "64"},
                            {"1.5.2", "1.5"},  // a number ends where "%lf" stops reading
                            {"00012", "12"},
                            {"1e5", "1 name:e5"},  // the exponent letter starts a name
                            {"2*-3", "2 name:*- 3"},
                            {"1 ; 2", "1"},
                            {"(1+2", "3"},
                            {"1\t+2", "1"},
                            {"1 2 3", "1 2 3"},  // evaluate does not count what is left
                            {"x", "name:x"},     // an unknown name is no error by itself
                            {".", "name:."},
                            {"\"ab\"", "\"ab\""},
                            {"\"\"", "\"\""},
                            {"\"a b\"", "name:\"a name:b\""},  // a blank splits a literal in two
                            {"\"a -5\"", "name:\"a -5"},  // the second half begins with a number
                            {"\"", "name:\""},
                            {"\"open", "name:\"open"},
                            {"", ""},
                            {"-3", "TNumerix::evaluate error in function -"},
                            {"max", "TNumerix::evaluate error in function max"},
                            {"1+\"a\"", "TNumerix::evaluate error in function +"},
                            {"x+1", "TNumerix::evaluate error in function +"},
                            {"1)", "TNumerix::toPostfix -> unbalanced bracket"},
                        });
}

TEST(NumerixEvaluateTest, VariablesLiveBetweenEvaluations) {
    LibraryEngine engine;
    EXPECT_EQ(run(engine, "a = 3"), "");
    TNumerixVar* first = engine.variable("a");
    EXPECT_EQ(run(engine, "a = 4"), "");
    EXPECT_EQ(engine.variable("a"), first);  // written into, not replaced
    EXPECT_EQ(run(engine, "a"), "4");
    EXPECT_EQ(run(engine, "b = a * 2 + 1"), "");
    EXPECT_EQ(run(engine, "b"), "9");
    EXPECT_EQ(run(engine, "max = 1"), "TNumerix::evaluate error in function max");

    EXPECT_EQ(run(engine, "double x"), "");
    EXPECT_EQ(run(engine, "x"), "0");
    EXPECT_EQ(run(engine, "double x"), "TNumerix::evaluate error in function double");
}

TEST(NumerixEvaluateTest, AnErrorKeepsWhatWasPushedAndAssigned) {
    LibraryEngine engine;
    EXPECT_EQ(errorText([&] { engine.evaluate("a = 1, 7 (1-\"s\")"); }),
              "TNumerix::evaluate error in function -");
    EXPECT_EQ(numerix_test::describe(engine.stack()), "7 1 \"s\"");
    EXPECT_EQ(engine.variable("a")->as<TDoubleVar>()->value, 1);
    engine.clearStack();
    EXPECT_TRUE(engine.stack().empty());
}

// A compiled program decides at each run whether a name is a variable: the same program binds
// a name, then writes into it, and after clearVariables binds it afresh.
TEST(NumerixCompileTest, AProgramLooksItsNamesUpWhenItRuns) {
    LibraryEngine engine;
    const TNumerix::TProgram assign = engine.compile("a = b + 1");
    const TNumerix::TProgram read = engine.compile("a");
    auto runs = [&](const TNumerix::TProgram& program) {
        std::string result;
        try {
            engine.run(program);
            result = numerix_test::describe(engine.stack());
        } catch (const ko::Exception& e) {
            result = e.what();
        }
        engine.clearStack();
        return result;
    };
    EXPECT_EQ(runs(assign), "TNumerix::evaluate error in function +");  // b unbound
    EXPECT_EQ(runs(read), "name:a");
    engine.setVariable("b", new TDoubleVar(2));
    EXPECT_EQ(runs(assign), "");
    TNumerixVar* bound = engine.variable("a");
    EXPECT_EQ(runs(read), "3");
    engine.setVariable("b", new TDoubleVar(5));
    EXPECT_EQ(runs(assign), "");
    EXPECT_EQ(engine.variable("a"), bound);  // written into, as evaluate does
    EXPECT_EQ(runs(read), "6");

    engine.clearVariables();
    EXPECT_EQ(engine.variable("a"), nullptr);
    EXPECT_EQ(runs(read), "name:a");
    EXPECT_EQ(runs(assign), "TNumerix::evaluate error in function +");

    LibraryEngine other;
    EXPECT_EQ(errorText([&] { other.run(read); }), "TNumerix::run -> a program of another engine");
}

TEST(NumerixEvaluateTest, PopsTakeTheTopAndReportItsKind) {
    LibraryEngine engine;
    engine.setSeries("F", {{0, 1}});
    engine.evaluate("F name 2");

    TDoubleVar* number = nullptr;
    ASSERT_TRUE(engine.popDouble(number));
    EXPECT_EQ(number->value, 2);
    number->release();

    TMapVar* map = nullptr;
    EXPECT_FALSE(engine.popMap(map));  // the name is removed all the same
    EXPECT_EQ(map, nullptr);
    ASSERT_TRUE(engine.popMap(map));
    EXPECT_EQ(map, engine.variable("F"));  // shared with the variable
    map->release();

    TNamedVar* name = nullptr;
    EXPECT_FALSE(engine.popVariable(name));
    EXPECT_FALSE(engine.popDouble(number));
}

TEST(NumerixEvaluateTest, RegisteredFunctionsAreChosenBySignature) {
    TNumerix engine;
    engine.registerPriority("len", 50, 1);
    engine.registerFunction("len", "string", [](TNumerixStack& stack) {
        TRef<TStringVar> text = popAs<TStringVar>(stack);
        stack.push_back(new TDoubleVar(double(text->text.size())));
        return true;
    });
    engine.registerPriority("fail", 50, 0);
    engine.registerFunction("fail", "", [](TNumerixStack&) { return false; });

    EXPECT_EQ(run(engine, "len \"abc\""), "3");
    EXPECT_EQ(run(engine, "len 1"), "TNumerix::evaluate error in function len");
    EXPECT_EQ(run(engine, "len"), "TNumerix::evaluate error in function len");
    EXPECT_EQ(run(engine, "fail"), "TNumerix::evaluate error in function fail");
}

class NumerixLogTest : public ::testing::Test {
  protected:
    void SetUp() override { logDetach(); }
    void TearDown() override { logDetach(); }
    testing_support::TempDir dir;
};

TEST_F(NumerixLogTest, StartUpSelfTestWritesTheExpressionAndItsPostfix) {
    ASSERT_TRUE(logOpen("logfile.log"));
    numerixSelfTest();
    logClose();
    std::string log = readFile("logfile.log");
    // after the two header lines
    size_t body = log.find('\n', log.find('\n') + 1) + 1;
    EXPECT_EQ(log.substr(body),
              "TNumerix::evaluate -> 5-2*1-3*1\n"
              "postfix -> 5 2 1 * - 3 1 * - \n"
              "LogFile terminated");
}

TEST_F(NumerixLogTest, CompilingWritesTheTraceAndRunningNothing) {
    ASSERT_TRUE(logOpen("logfile.log"));
    LibraryEngine engine;
    const TNumerix::TProgram program = engine.compile("x = 2*3");
    engine.run(program);
    engine.clearVariables();
    engine.run(program);
    logClose();
    std::string log = readFile("logfile.log");
    EXPECT_EQ(log.substr(log.find('\n', log.find('\n') + 1) + 1),
              "TNumerix::evaluate -> x = 2*3\n"
              "postfix -> x 2 3 * = \n"
              "LogFile terminated");
    EXPECT_EQ(engine.variable("x")->as<TDoubleVar>()->value, 6);
}

TEST_F(NumerixLogTest, PercentSignsInAnExpressionAreLoggedAsText) {
    ASSERT_TRUE(logOpen("logfile.log"));
    LibraryEngine engine;
    engine.evaluate("\"%s%n\"");
    logClose();
    EXPECT_NE(
        readFile("logfile.log").find("TNumerix::evaluate -> \"%s%n\"\npostfix -> \"%s%n\" \n"),
        std::string::npos);
}

// Expressions come from configuration files: whatever bytes arrive, evaluation ends in a value
// or one of the engine's errors.
TEST(NumerixRobustnessTest, ArbitraryBytesEndInAValueOrAnError) {
    LibraryEngine engine;
    engine.setSeries("F", {{0, 1}, {10, 5}, {20, 5}, {30, 2}});
    engine.setSeries("E", {});
    const std::string alphabet = "+-/*&|!~<>=%#$^[]{},()\"' .0123456789eFEaxs\t;";
    const char* const words[] = {"max", "maxi", "integral", "average", "round", "trunc", "double",
                                 "ms",  "us",   "s",        "==",      "<=",    "F",     "E"};
    std::mt19937 random(4);
    for (int i = 0; i < 3000; ++i) {
        std::string expression;
        const int length = int(random() % 40);
        for (int j = 0; j < length; ++j) {
            if (random() % 4 == 0)
                expression += std::string(words[random() % std::size(words)]) + ' ';
            else
                expression += alphabet[random() % alphabet.size()];
        }
        try {
            engine.evaluate(expression);
        } catch (const Exception&) {
            // an error of the engine is a fine outcome
        }
        engine.clearStack();
    }
    // Deep brackets and long runs need no recursion and no more than the text's length.
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(run(engine, deep), "1");
    EXPECT_EQ(run(engine, std::string(100000, '-')), "name:" + std::string(100000, '-'));
}

}  // namespace
}  // namespace ko

/*
 * Tests the attribute value type and its list. For TXmlAttr: how a value reads as an integer or a
 * boolean, and which quote it is written in. For TXmlAttrList: unique names, exact lookup, assign
 * and clone. Failures are caught as text through errorText, and written streams are read back with
 * textOf.
 */
#include "xml/attr.h"

#include <gtest/gtest.h>

#include "foundation/mstream.h"
#include "support/test_support.h"
#include "xml_test_support.h"

using testing_support::errorText;
using xml_testing::textOf;

namespace ko {
namespace {

// asInt skips leading white space, takes an optional sign, then digits up to the first non-digit.
// Text with no digits gives 0, and values beyond 32 bits clamp to INT32_MAX or INT32_MIN. So "2.5"
// stops at the dot and gives 2, while "- 3" has a blank after the sign and gives 0.
TEST(XmlAttrTest, AsInt) {
    const std::pair<const char*, int32_t> cases[] = {
        {"12abc", 12},
        {" -3", -3},
        {"x", 0},
        {"", 0},
        {"+7", 7},
        {"\t\n 42 ", 42},
        {"2.5", 2},
        {"- 3", 0},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"99999999999999999999", INT32_MAX},
        {"-99999999999999999999", INT32_MIN},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TXmlAttr("a", text).asInt(), expected) << '"' << text << '"';
}

// Only "true" and "yes" count, in any letter case and with nothing around them. Digits, "on" and
// any surrounding blank give false.
TEST(XmlAttrTest, AsBool) {
    const std::pair<const char*, bool> cases[] = {
        {"true", true},  {"Yes", true}, {"YES", true},    {"TrUe", true},
        {"1", false},    {"on", false}, {"", false},      {" true", false},
        {"yes ", false}, {"t", false},  {"false", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TXmlAttr("a", text).asBool(), expected) << '"' << text << '"';
}

// Names compare case by case, so "x" and "X" are two attributes. A repeated add throws and the
// count stays 2. indexOf answers -1 for an absent name, while operator[] throws.
TEST(XmlAttrListTest, NamesAreUniqueAndLookedUpExactly) {
    TXmlAttrList list;
    list.add(new TXmlAttr("x", "1"));
    list.add(new TXmlAttr("X", "2"));
    EXPECT_EQ(errorText([&] { list.add(new TXmlAttr("x", "3")); }),
              "TXmlAttrList::add attr: x exist");
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list["x"].value, "1");
    EXPECT_EQ(list["X"].value, "2");
    EXPECT_EQ(list.indexOf("X"), 1);
    EXPECT_EQ(list.indexOf("y"), -1);
    EXPECT_EQ(errorText([&] { list["y"]; }), "TXmlAttrList::operator[] attr: y not exist");
}

// assign drops the target's own items ("old" is gone) and takes the source's in their order.
// Assigning a list to itself keeps both items.
TEST(XmlAttrListTest, AssignCloneAndWrite) {
    TXmlAttrList source;
    source.add(new TXmlAttr("b", "2"));
    source.add(new TXmlAttr("a", "&amp;"));

    TXmlAttrList target;
    target.add(new TXmlAttr("old", "0"));
    target.assign(&source);
    source["b"].value = "changed";  // the copy holds attributes of its own
    ASSERT_EQ(target.count(), 2);
    EXPECT_EQ(target.items()[0]->name, "b");
    EXPECT_EQ(target["b"].value, "2");
    EXPECT_EQ(target.indexOf("old"), -1);

    target.assign(&target);
    EXPECT_EQ(target.count(), 2);

    TRef<TXmlAttrList> copy = TRef<TXmlAttrList>::adopt(target.clone());
    TMStream stream;
    copy->write(stream);
    // Nothing is escaped on output.
    EXPECT_EQ(textOf(stream), " b=\"2\" a=\"&amp;\"");
}

// Names can be changed through the public field, so a source list may hold a name twice; the
// copy refuses the repeat as add does and keeps what came before it.
TEST(XmlAttrListTest, AssignRefusesARepeatedNameInTheSource) {
    TXmlAttrList source;
    source.add(new TXmlAttr("a", "1"));
    source.add(new TXmlAttr("b", "2"));
    source.add(new TXmlAttr("c", "3"));
    // Renaming through the field skips the uniqueness check that add makes.
    source["c"].name = "a";

    TXmlAttrList target;
    EXPECT_EQ(errorText([&] { target.assign(&source); }), "TXmlAttrList::add attr: a exist");
    // Copying runs in order: a=1 and b=2 go in, and the renamed third item is refused.
    ASSERT_EQ(target.count(), 2);
    EXPECT_EQ(target.items()[0]->value, "1");
    EXPECT_EQ(target.items()[1]->name, "b");
}

// A value is written in double quotes unless it holds a double quote, and then in single quotes.
// Apostrophes, angle brackets and ampersands go out as they are.
TEST(XmlAttrTest, WriteKeepsTheValueReadable) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", " a=\"plain\""},
        {"it's", " a=\"it's\""},
        {"say \"hi\"", " a='say \"hi\"'"},
        {"<b> & c", " a=\"<b> & c\""},
    };
    for (const auto& [value, written] : cases) {
        TMStream stream;
        TXmlAttr("a", value).write(stream);
        EXPECT_EQ(textOf(stream), written);
    }
}

// assign checks the argument's class first, and the error names the class it found, or null. A
// refused assign leaves the attribute as it was.
TEST(XmlAttrListTest, AssignRefusesOtherClasses) {
    TXmlAttrList list;
    TXmlAttr attr("a", "1");
    EXPECT_EQ(errorText([&] { list.assign(&attr); }), "TBase::as() -> TXmlAttr");
    EXPECT_EQ(errorText([&] { attr.assign(&list); }), "TBase::as() -> TXmlAttrList");
    EXPECT_EQ(errorText([&] { attr.assign(nullptr); }), "TBase::as() -> null");
    EXPECT_EQ(attr.name, "a");
}

}  // namespace
}  // namespace ko

/*
 * Checks TMapVar, a series of reference-counted values keyed by int32_t time, which is kept in
 * adding order and reached by time, by index or by nearest time. Elements returned by at and
 * byIndex carry a reference the caller must release, as the TRef::adopt and release calls show.
 * Also checks TNamedVar::bind, which stores a value in an engine under the name.
 */
#include "numerix/numerixvar.h"

#include <gtest/gtest.h>

#include "numerix/numerix.h"
#include "support/test_support.h"

using testing_support::errorText;

namespace ko {
namespace {

using MapRef = TRef<TMapVar>;

// adopt takes over the new map's reference, so the map is freed with the returned TRef.
MapRef series(std::initializer_list<std::pair<int32_t, double>> samples) {
    MapRef map = MapRef::adopt(new TMapVar);
    for (auto [time, value] : samples)
        map->add(time, new TDoubleVar(value));
    return map;
}

double numberAt(const TMapVar& map, int32_t time) {
    // at hands back a reference the caller owns; adopting it releases it when element goes.
    TRef<TNumerixVar> element = TRef<TNumerixVar>::adopt(map.at(time));
    return element->as<TDoubleVar>()->value;
}

// A time midway between two keys takes the later one: 5 gives index 1 and 15 gives 2. Times beyond
// either end clamp to the first or last key.
TEST(MapVarTest, NearestIndexPrefersTheLaterKeyOnATie) {
    MapRef map = series({{0, 1}, {10, 2}, {20, 3}});
    const std::pair<int32_t, int> cases[] = {
        {4, 0}, {5, 1}, {14, 1}, {15, 2}, {-100, 0}, {1000, 2}, {10, 1}, {20, 2},
    };
    for (auto [time, index] : cases)
        EXPECT_EQ(map->nearestIndex(time), index) << "time " << time;
}

// Distances across the whole int32_t range: INT32_MAX/2+1 = 1073741824 lies 1073741824 from 0 and
// 1073741823 from INT32_MAX, so index 2 is expected.
TEST(MapVarTest, NearestIndexOverTheWholeTimeRange) {
    MapRef map = series({{INT32_MIN, 1}, {0, 2}, {INT32_MAX, 3}});
    EXPECT_EQ(map->nearestIndex(INT32_MIN), 0);
    EXPECT_EQ(map->nearestIndex(-1), 1);
    EXPECT_EQ(map->nearestIndex(INT32_MAX), 2);
    EXPECT_EQ(map->nearestIndex(INT32_MAX / 2 + 1), 2);
}

// A single key answers every time; an empty series gives -1 and a null element.
TEST(MapVarTest, OneKeyOrNone) {
    MapRef one = series({{7, 42}});
    for (int32_t time : {INT32_MIN, 0, 7, 1000})
        EXPECT_EQ(one->nearestIndex(time), 0);
    EXPECT_EQ(numberAt(*one, -5), 42);

    MapRef none = series({});
    EXPECT_EQ(none->nearestIndex(3), -1);
    EXPECT_EQ(none->at(3), nullptr);
}

// The type name comes from the element with the earliest time and is worked out on each call, so
// it follows later additions and changes inside nested maps.
TEST(MapVarTest, TypeNameFollowsTheEarliestElement) {
    EXPECT_EQ(series({})->typeName(), "map");
    EXPECT_EQ(series({{5, 1}})->typeName(), "map[double]");

    MapRef mixed = series({{5, 1}});
    mixed->add(3, new TStringVar("x"));  // an earlier time added later decides the type
    EXPECT_EQ(mixed->typeName(), "map[string]");

    MapRef outer = series({});
    auto* inner = new TMapVar;
    outer->add(0, inner);
    EXPECT_EQ(outer->typeName(), "map[map]");
    inner->add(1, new TDoubleVar(2));  // the element's type changes after it was added
    EXPECT_EQ(outer->typeName(), "map[map[double]]");
    EXPECT_EQ(TDoubleVar().typeName(), "double");
    EXPECT_EQ(TStringVar("a").typeName(), "string");
    EXPECT_EQ(TNamedVar(nullptr, "a").typeName(), "variable");
}

// A second value at an existing time throws, and the count, value and keys stay as before.
TEST(MapVarTest, AddingATimeTwiceKeepsTheFirstValue) {
    MapRef map = series({{0, 1}, {10, 2}});
    EXPECT_EQ(errorText([&] { map->add(10, new TDoubleVar(99)); }),
              "TVectorVar::add -> time is exist");
    EXPECT_EQ(map->count(), 2);
    EXPECT_EQ(numberAt(*map, 10), 2);
    EXPECT_EQ(map->keys(), (std::vector<int32_t>{0, 10}));
}

// Valid indices run from 0 to count-1; the returned element gains a reference, so its count reads
// 2.
TEST(MapVarTest, ByIndexRange) {
    MapRef map = series({{0, 1}, {10, 2}});
    for (int index : {-1, 2})
        EXPECT_EQ(errorText([&] { map->byIndex(index); }),
                  "TVectorVar::byIndex -> index out of range")
            << index;
    TNumerixVar* element = map->byIndex(1);
    EXPECT_EQ(element->refCount(), 2);  // the caller's reference and the series'
    EXPECT_EQ(element->as<TDoubleVar>()->value, 2);
    element->release();
}

// Indices follow adding order, not time order, and changing the copy's element leaves the
// original's at 1.
TEST(MapVarTest, CloneIsDeepAndKeepsTheAddingOrder) {
    MapRef map = series({{20, 1}, {10, 2}});
    MapRef copy = MapRef::adopt(map->clone());
    EXPECT_EQ(copy->keys(), (std::vector<int32_t>{20, 10}));
    TRef<TNumerixVar> first = TRef<TNumerixVar>::adopt(copy->byIndex(0));
    first->as<TDoubleVar>()->value = 77;
    EXPECT_EQ(numberAt(*map, 20), 1);
}

// The engine's variable keeps 3 after the source changes to 4, so a copy was stored.
TEST(NamedVarTest, BindStoresACopy) {
    TNumerix engine;
    TNamedVar name(&engine, "x");
    TDoubleVar value(3);
    name.bind(value);
    value.value = 4;
    ASSERT_NE(engine.variable("x"), nullptr);
    EXPECT_EQ(engine.variable("x")->as<TDoubleVar>()->value, 3);

    TStringVar text("hello");
    name.bind(text);  // binding again replaces the earlier value
    EXPECT_EQ(engine.variable("x")->as<TStringVar>()->text, "hello");
}

}  // namespace
}  // namespace ko

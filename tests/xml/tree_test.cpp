#include "xml/tree.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "xml_test_support.h"

using testing_support::errorText;
using xml_testing::loadText;
using xml_testing::writtenText;

namespace ko {
namespace {

TEST(XmlTreeTest, LoadsPrologCommentAndElements) {
    TXmlTree tree;
    loadText(tree, "<?xml version=\"1.0\"?><!-- c --><A x=\"1\"><B/>t</A>");
    ASSERT_EQ(tree.count(), 3);
    EXPECT_EQ(tree.name, "root");

    const TXmlNode* prolog = tree[0];
    EXPECT_TRUE(prolog->is<TXmlProlog>());
    EXPECT_EQ(prolog->attributes["version"].asString(), "1.0");
    EXPECT_EQ(prolog->count(), 0);

    EXPECT_TRUE(tree[1]->is<TXmlComment>());
    EXPECT_EQ(tree[1]->value, " c ");

    const TXmlNode* a = tree["A"];
    EXPECT_EQ(a, tree[2]);
    EXPECT_EQ(a->parent(), &tree);
    EXPECT_EQ(a->attributes["x"].asInt(), 1);
    EXPECT_EQ(a->value, "t");
    ASSERT_EQ(a->count(), 1);
    EXPECT_EQ((*a)[0]->name, "B");
    EXPECT_EQ((*a)[0]->parent(), a);
    EXPECT_EQ(tree.current(), &tree);
}

}  // namespace
}  // namespace ko

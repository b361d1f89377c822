/*
 * Tests TXmlTree, which as a TXmlEvent sink builds nodes under a root named "root" as the reader's
 * events arrive, tracking the open element through current(). Nodes are TXmlNode, with TXmlProlog
 * and TXmlComment for those constructs. The tests cover loading text and files, the written layout
 * and a full round trip, child lookup, and deep copies by clone and assign. They also cover what
 * is left after a failed load or after events that arrive out of order. A 20000-level document
 * must load, copy, write and be destroyed on a small stack.
 */
#include "xml/tree.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "support/test_support.h"
#include "xml_test_support.h"

using testing_support::errorText;
using testing_support::TempDir;
using testing_support::writeFile;
using xml_testing::loadText;
using xml_testing::writtenText;

namespace ko {
namespace {

// Top-level items keep document order: prolog, comment, then element A. A prolog holds its
// attributes but no children, an element's text lands in value, and after the load current() is
// back at the tree.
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

// An element holds a single text value, so "two" replaces "one". When written, that text follows
// the children on a line of its own.
TEST(XmlTreeTest, LaterTextReplacesEarlierText) {
    TXmlTree tree;
    loadText(tree, "<A>one<B/>two</A>");
    EXPECT_EQ(tree["A"]->value, "two");
    EXPECT_EQ(writtenText(*tree["A"]),
              "<A>\n"
              "  <B/>\n"
              "  two\n"
              "</A>\n");
}

TEST(XmlTreeTest, WriteLayout) {
    struct Case {
        const char* document;
        int indent;
        const char* written;
    };
    // An element with no children and no text is written self-closed, and one with only text is
    // written on one line. Each nesting level adds two blanks to the given indent, so with indent
    // 1, E sits at 1 blank, F at 3 and G at 5.
    const Case cases[] = {
        {"<E a=\"1\"></E>", 0, "<E a=\"1\"/>\n"},
        {"<E>v</E>", 0, "<E>v</E>\n"},
        {"<E>v  </E>", 2, "  <E>v  </E>\n"},
        {"<E a='1' b='2'><F><G x=\"y\"/></F></E>", 1,
         " <E a=\"1\" b=\"2\">\n   <F>\n     <G x=\"y\"/>\n   </F>\n </E>\n"},
        {"<E><?xml v='1'?><!--c--></E>", 0, "<E>\n  <?xml v=\"1\"?>\n  <!--c-->\n</E>\n"},
        // The root itself is not written: the top-level items start at the given indent.
        {"<?xml version=\"1.0\"?><!-- c --><E/>", 2,
         "  <?xml version=\"1.0\"?>\n  <!-- c -->\n  <E/>\n"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        TXmlTree tree;
        loadText(tree, c.document);
        EXPECT_EQ(writtenText(tree, c.indent), c.written);
    }
}

// A document as a user of the configuration writes it: written back, it reads as the same tree.
TEST(XmlTreeTest, ReadWriteRoundTrip) {
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- formulas of one protocol -->\n"
        "<NUMERIX>\n"
        "  <GROUP type=\"none\">\n"
        "    <EXIST name='Fo'/>\n"
        "    <FORMULA var=\"Fv/Fm\" term=\"(Fm-Fo)/Fm\" accuracy=\"3\" visible=\"yes\"/>\n"
        "    <!-- q &amp; \"a\" -->\n"
        "    <NOTE title='a \"quoted\" word'>x &lt; y</NOTE>\n"
        "  </GROUP>\n"
        "</NUMERIX>\n";
    // It differs from the input only in EXIST: single quotes become double ones, except where the
    // value holds a double quote. Entities and comment text pass through unchanged.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- formulas of one protocol -->\n"
        "<NUMERIX>\n"
        "  <GROUP type=\"none\">\n"
        "    <EXIST name=\"Fo\"/>\n"
        "    <FORMULA var=\"Fv/Fm\" term=\"(Fm-Fo)/Fm\" accuracy=\"3\" visible=\"yes\"/>\n"
        "    <!-- q &amp; \"a\" -->\n"
        "    <NOTE title='a \"quoted\" word'>x &lt; y</NOTE>\n"
        "  </GROUP>\n"
        "</NUMERIX>\n";
    TXmlTree tree;
    loadText(tree, document);
    EXPECT_EQ(writtenText(tree), expected);

    // Loading the written text and writing it again gives the same text, so the output is a fixed
    // point of load and write.
    TXmlTree again;
    loadText(again, expected);
    EXPECT_EQ(writtenText(again), expected);
    EXPECT_EQ((*again["NUMERIX"])[0]->attributes["type"].value, "none");
    EXPECT_EQ((*(*again["NUMERIX"])["GROUP"])["NOTE"]->attributes["title"].value,
              "a \"quoted\" word");
}

// Lookup by name is case-sensitive and returns the first match, here the B with n='1'. Indexes
// must lie in 0..count-1; a negative index, or any index on a childless node, throws.
TEST(XmlTreeTest, ChildLookup) {
    TXmlTree tree;
    loadText(tree, "<A><B n='1'/><C/><B n='2'/></A>");
    const TXmlNode& a = *tree["A"];
    EXPECT_EQ(a.count(), 3);
    EXPECT_EQ(a.indexOf("B"), 0);
    EXPECT_EQ(a.indexOf("C"), 1);
    EXPECT_EQ(a.indexOf("b"), -1);
    EXPECT_EQ(a["B"]->attributes["n"].asInt(), 1);
    EXPECT_EQ(a[2]->attributes["n"].asInt(), 2);
    EXPECT_EQ(errorText([&] { a["b"]; }), "TXMLNode::operator[] node: b not exist");
    EXPECT_EQ(errorText([&] { a[3]; }), "TXMLNode::operator[] index out of range");
    EXPECT_EQ(errorText([&] { a[-1]; }), "TXMLNode::operator[] index out of range");
    EXPECT_EQ(errorText([&] { (*a[1])[0]; }), "TXMLNode::operator[] index out of range");
}

// The duplicate x throws only after C has been added with its first x, so A keeps both children.
TEST(XmlTreeTest, FailedLoadKeepsWhatWasBuiltAndTheNextLoadStartsAfresh) {
    TXmlTree tree;
    EXPECT_EQ(errorText([&] { loadText(tree, "<A><B/><C x=\"1\" x=\"2\"/></A>"); }),
              "TXmlAttrList::add attr: x exist");
    ASSERT_EQ(tree.count(), 1);
    const TXmlNode& a = *tree["A"];
    ASSERT_EQ(a.count(), 2);
    EXPECT_EQ(a["C"]->attributes.count(), 1);
    EXPECT_EQ(a["C"]->attributes["x"].value, "1");

    // The next load starts from an empty tree: the earlier A is gone and the prolog keeps the v
    // and w added before the repeat.
    EXPECT_EQ(errorText([&] { loadText(tree, "<?xml v='1' w='2' v='3'?>"); }),
              "TXmlAttrList::add attr: v exist");
    EXPECT_EQ(tree[0]->attributes.count(), 2);

    // An unclosed document still leaves D as the only top-level item.
    EXPECT_EQ(errorText([&] { loadText(tree, "<D><E>"); }),
              "TXmlReader::parse --> TagStack not empty");
    ASSERT_EQ(tree.count(), 1);
    EXPECT_EQ(tree[0]->name, "D");

    // After the failed loads, a good load gives one child, and current() is back at the tree.
    loadText(tree, "<F/>");
    ASSERT_EQ(tree.count(), 1);
    EXPECT_EQ(tree[0]->name, "F");
    EXPECT_EQ(tree.current(), &tree);
}

TEST(XmlTreeTest, LoadFile) {
    TempDir dir;
    using namespace std::string_literals;
    // The zero byte ends the document, as it does in the reader, so the trailing "<junk" is never
    // parsed.
    writeFile("doc.xml", "<A x=\"1\">\r\n\t<B>t\r\n</B>\r\n</A>\0<junk"s);
    TXmlTree tree;
    tree.loadFile("doc.xml");
    ASSERT_EQ(tree.count(), 1);
    // Bytes are read untranslated: the carriage return stays in the text.
    EXPECT_EQ((*tree["A"])["B"]->value, "t\r\n");

    // An empty file loads into a tree with no children, replacing what the previous load built.
    writeFile("empty.xml", "");
    tree.loadFile("empty.xml");
    EXPECT_EQ(tree.count(), 0);

    EXPECT_EQ(errorText([&] { tree.loadFile("missing.xml"); }),
              "TFStream::open -> Cannot open file 'missing.xml'");
    // A directory opens but cannot be read, which gives the loadFile error rather than the open
    // error.
    EXPECT_EQ(errorText([&] { tree.loadFile(dir.path().string()); }),
              "TXmlTree::loadFile -> Cannot read file '" + dir.path().string() + "'");
}

TEST(XmlTreeTest, CloneAndAssignCopyTheWholeTree) {
    TXmlTree tree;
    loadText(tree, "<?xml v='1'?><!--c--><A x='1'>t<B y='2'><C/></B></A>");
    const std::string text = writtenText(tree);

    // clone makes a deep copy adopted by TRef: B is a distinct node whose parent is the copy's A,
    // and a change to the original does not reach it.
    TRef<TXmlTree> copy = TRef<TXmlTree>::adopt(tree.clone());
    EXPECT_EQ(copy->name, "root");
    EXPECT_EQ(writtenText(*copy), text);
    // Prolog and comment keep their classes, so the copy writes as the original does.
    EXPECT_TRUE((*copy)[0]->is<TXmlProlog>());
    EXPECT_TRUE((*copy)[1]->is<TXmlComment>());
    const TXmlNode* b = (*(*copy)["A"])["B"];
    EXPECT_EQ(b->parent(), (*copy)["A"]);
    EXPECT_NE(b, (*tree["A"])["B"]);
    (*tree["A"])["B"]->attributes["y"].value = "changed";
    EXPECT_EQ(b->attributes["y"].value, "2");

    // assign replaces name, value, attributes and children. The old child "gone" disappears, and
    // each copied child's parent becomes node.
    TXmlNode node("old", "v");
    node.addChild(new TXmlNode("gone"));
    node.assign(tree["A"]);
    EXPECT_EQ(node.name, "A");
    EXPECT_EQ(node.value, "t");
    EXPECT_EQ(node.attributes["x"].value, "1");
    EXPECT_EQ(node.indexOf("gone"), -1);
    ASSERT_EQ(node.count(), 1);
    EXPECT_EQ(node[0]->parent(), &node);

    TXmlAttr attr("a", "1");
    // A refused assign leaves the node as it was.
    EXPECT_EQ(errorText([&] { node.assign(&attr); }), "TBase::as() -> TXmlAttr");
    EXPECT_EQ(node.name, "A");
}

// assign still works when the source is a child of the target, the target itself, or an ancestor
// of the target.
TEST(XmlTreeTest, AssignFromItsOwnSubtree) {
    TXmlTree tree;
    loadText(tree, "<A><B x='1'><C/></B></A>");
    TXmlNode* a = tree["A"];
    a->assign((*a)["B"]);  // the source is destroyed with a's old children
    EXPECT_EQ(writtenText(*a), "<B x=\"1\">\n  <C/>\n</B>\n");
    a->assign(a);
    EXPECT_EQ(writtenText(*a), "<B x=\"1\">\n  <C/>\n</B>\n");

    TXmlNode* c = (*a)[0];
    c->assign(a);  // an ancestor copied into its descendant
    EXPECT_EQ(writtenText(*a), "<B x=\"1\">\n  <B x=\"1\">\n    <C/>\n  </B>\n</B>\n");
}

// Stray events are ignored: an end tag with nothing open, a prolog end with no prolog, and a
// second end for A all leave current() at the tree. clearChildren also leaves current() at the
// tree.
TEST(XmlTreeTest, EventsOutOfOrderNeverLeaveTheTree) {
    TXmlTree tree;
    TXmlEvent& events = tree;
    events.onEndTag("x");
    events.onPrologEnd();
    events.onStartTag("A");
    events.onText("t");
    EXPECT_EQ(tree.current(), tree["A"]);
    events.onEndTag("A");
    events.onEndTag("A");
    EXPECT_EQ(tree.current(), &tree);
    tree.clearChildren();
    EXPECT_EQ(tree.current(), &tree);
    events.onStartTag("B");
    events.onAttribute("x", "1");
    events.onStartTag("C");
    events.onAttribute("x", "2");
    events.onEndTag("C");
    // Back at B, whose names were set aside while C was read.
    EXPECT_EQ(errorText([&] { events.onAttribute("x", "3"); }), "TXmlAttrList::add attr: x exist");
    events.onAttribute("y", "4");
    events.onEndTag("B");
    EXPECT_EQ(writtenText(tree), "<B x=\"1\" y=\"4\">\n  <C x=\"2\"/>\n</B>\n");
}

// A stream that only counts what is written to it.
class CountingStream : public TStream {
  public:
    // Reporting the full count as written lets the writer carry on to the end.
    int write(const void*, int count) override {
        written += count;
        return count;
    }
    int read(void*, int) override { return 0; }
    int seek(int, int) override { return 0; }
    int size() override { return 0; }
    int position() override { return 0; }
    bool eof() override { return true; }
    int64_t written = 0;
};

// Runs fn on a thread with a small stack, where code that recursed once per level of a deep
// tree would run out of stack and crash.
void runOnSmallStack(const std::function<void()>& fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The 256 KiB stack is far smaller than one frame per level of a 20000-level tree would need.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    // A lambda with no captures converts to the plain function pointer pthread_create needs; fn
    // reaches it through the void* argument.
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    // A failed ASSERT here returns from this helper only, not from the calling test.
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)), 0);
    // The join waits for the body to finish, so fn and everything it captures by reference outlive
    // the thread.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Nesting as deep as a file's bytes allow: loading, copying, writing and destroying must not
// recurse once per level.
TEST(XmlTreeTest, DeeplyNestedDocument) {
    const int64_t depth = 20000;
    std::string document;
    for (int64_t i = 0; i < depth; ++i)
        document += "<a>";
    document += "x";
    for (int64_t i = 0; i < depth; ++i)
        document += "</a>";

    std::string unclosedError;
    int64_t written = 0;
    // All the heavy work runs on the small stack: load, clone, destroying the original, writing,
    // and destroying the copy.
    runOnSmallStack([&] {
        auto tree = std::make_unique<TXmlTree>();
        loadText(*tree, document);
        TRef<TXmlTree> copy = TRef<TXmlTree>::adopt(tree->clone());
        tree.reset();
        CountingStream stream;
        copy->write(stream);
        written = stream.written;
        copy.reset();

        TXmlTree unclosed;
        // depth * 3 bytes is exactly the run of opening "<a>" tags, so every level is left
        // unclosed.
        unclosedError = errorText([&] { loadText(unclosed, document.substr(0, depth * 3)); });
    });
    // Each level above the innermost writes "<a>\n" and "</a>\n" behind two blanks per level;
    // the innermost writes "<a>x</a>\n".
    EXPECT_EQ(written, 2 * (depth - 1) * (depth - 2) + 9 * (depth - 1) + 2 * (depth - 1) + 9);
    EXPECT_EQ(unclosedError, "TXmlReader::parse --> TagStack not empty");
}

}  // namespace
}  // namespace ko

/*
 * Tests the stream parser that reports tags, attributes, text, comments and prologs to the
 * TXmlEvent sink given to setEvent. RecordingSink turns each callback into one line of text, so a
 * whole parse compares as one vector. parseText pairs those lines with the caught error text,
 * which means the events sent before a failure are checked as well. Cases cover well-formed and
 * rejected documents, one reader reused across parses, parsing with no sink, streams whose reads
 * stop short, and every truncation of one document.
 */
#include "xml/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/mstream.h"
#include "support/test_support.h"
#include "xml_test_support.h"

using testing_support::errorText;
using xml_testing::fillStream;

namespace ko {
namespace {

// Writes every event as one line of text, in the order they arrive.
class RecordingSink : public TXmlEvent {
  public:
    // Values are put in brackets so that leading and trailing blanks stay visible in the
    // comparison.
    void onStartTag(const std::string& name) override { events.push_back("start " + name); }
    void onEndTag(const std::string& name) override { events.push_back("end " + name); }
    void onPrologBegin() override { events.push_back("prolog"); }
    void onPrologEnd() override { events.push_back("prolog end"); }
    void onComment(const std::string& text) override { events.push_back("comment [" + text + "]"); }
    void onText(const std::string& text) override { events.push_back("text [" + text + "]"); }
    void onAttribute(const std::string& name, const std::string& value) override {
        events.push_back("attr " + name + " [" + value + "]");
    }
    std::vector<std::string> events;
};

struct Parsed {
    std::vector<std::string> events;
    std::string error;
};

// This overload takes the reader from the caller, so one reader can be run over several documents
// in turn.
Parsed parseText(TXmlReader& reader, const std::string& text) {
    RecordingSink sink;
    reader.setEvent(&sink);
    TMStream stream;
    fillStream(stream, text);
    // errorText gives "<no error>" when parse returns normally; Case's default and the
    // expectations below rely on that text.
    std::string error = errorText([&] { reader.parse(stream); });
    // The events are copied out here, before the local sink goes out of scope.
    return {sink.events, error};
}

Parsed parseText(const std::string& text) {
    TXmlReader reader;
    return parseText(reader, text);
}

struct Case {
    std::string document;
    std::vector<std::string> events;
    // The default lets a well-formed case list only its document and events.
    std::string error = "<no error>";
};

void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The trace names the failing document, since every case runs inside one test.
        SCOPED_TRACE(c.document);
        Parsed parsed = parseText(c.document);
        EXPECT_EQ(parsed.events, c.events);
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(XmlReaderTest, WellFormedDocuments) {
    using namespace std::string_literals;
    // Documents with the s suffix are std::string literals, so a zero byte stays inside them; a
    // plain literal would end the string at its first zero byte.
    expectCases({
        {"", {}},
        {" \t\r\n ", {}},
        {"<a/>", {"start a", "end a"}},
        {"<a  x = 'v' />", {"start a", "attr x [v]", "end a"}},
        {"<a x=\"1\"y='2'></a>", {"start a", "attr x [1]", "attr y [2]", "end a"}},
        {"<A_1 b9=\"\"/>", {"start A_1", "attr b9 []", "end A_1"}},
        // Each value ends only at the quote that opened it.
        {"<a x=\"it's\" y='say \"hi\"'/>",
         {"start a", "attr x [it's]", "attr y [say \"hi\"]", "end a"}},
        // Angle brackets inside quotes still count: this token is balanced, so it is one tag.
        {"<a x=\"<b>\"></a>", {"start a", "attr x [<b>]", "end a"}},
        // Leading blanks of text are dropped, trailing ones kept; blanks between tags vanish.
        {"<a>  two  blanks  </a>", {"start a", "text [two  blanks  ]", "end a"}},
        {"<a>\n  <b/>\n</a>", {"start a", "start b", "end b", "end a"}},
        {"<a x=\"&amp;\">&lt;&amp;</a>",
         {"start a", "attr x [&amp;]", "text [&lt;&amp;]", "end a"}},
        {"<a></a junk>", {"start a", "end a"}},
        {"<a></ a>", {"start a", "end a"}},
        {"<a>x > y</a>", {"start a", "text [x > y]", "end a"}},
        {"<!-- c -->", {"comment [ c ]"}},
        {"<!---->", {"comment []"}},
        {"<!-- <b> -->", {"comment [ <b> ]"}},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
         {"prolog", "attr version [1.0]", "attr encoding [UTF-8]", "prolog end"}},
        {"<?xml?>", {"prolog", "prolog end"}},
        {"<?xml v='1' ?>", {"prolog", "attr v [1]", "prolog end"}},
        // A prolog may stand wherever a tag may.
        {"<a><?xml v=\"1\"?></a>", {"start a", "prolog", "attr v [1]", "prolog end", "end a"}},
        // A zero byte where a token would start ends the document.
        {"<a/>\0<b>"s, {"start a", "end a"}},
        {"\0<a>"s, {}},
        // Inside text a zero byte is an ordinary byte.
        {"<a>x\0y</a>"s, {"start a", "text [x\0y]"s, "end a"}},
        // Bytes from 128 up are not white space.
        {"\x80text<a/>", {"text [\x80text]", "start a", "end a"}},
        {"\xff<a/>", {"text [\xff]", "start a", "end a"}},
    });
}

TEST(XmlReaderTest, RejectedDocumentsKeepTheEventsBeforeTheError) {
    using namespace std::string_literals;
    // Shared message texts. Several malformed inputs fail at the same check and report the same
    // text.
    const std::string expectQuote = "TXmlReader::parseAttribute -> expect ''";
    const std::string expectClose = "TXmlReader::parseTag -> expect '>' or '/>'";
    const std::string expectCommentEnd = "TXmlReader::parseProlog -> expect '-->'";
    const std::string nameEmpty = "TXmlReader::parseTag --> name is empty";
    const std::string streamEmpty = "TXmlReader::readToken --> stream is empty";
    // Each case lists the events reported before the error. For example, "<a b='1' c>" still
    // reports "start a" and "attr b [1]" before it fails at c.
    expectCases({
        {"<!DOCTYPE a>", {}, "TXmlReader::parseDoctype -> is not implementation"},
        {"<a><![CDATA[x]]></a>", {"start a"}, "TXmlReader::parseCdata -> is not implementation"},
        // The markup token ends at the first `>`, cutting the value short.
        {"<a x=\"1>2\">", {"start a"}, expectQuote},
        {"<a x=1/>", {"start a"}, expectQuote},
        {"<a x=\"v' />", {"start a"}, expectQuote},
        {"<a b>", {"start a"}, "TXmlReader::parseAttribute -> expect '='"},
        {"<a b='1' c>", {"start a", "attr b [1]"}, "TXmlReader::parseAttribute -> expect '='"},
        {"<a-b>", {"start a"}, expectClose},
        {"<a.b/>", {"start a"}, expectClose},
        {"<a:b/>", {"start a"}, expectClose},
        {"<a/ >", {"start a"}, expectClose},
        {"<a <b>>", {"start a"}, expectClose},
        {"<>", {}, nameEmpty},
        {"< >", {}, nameEmpty},
        {"<?php ?>", {}, nameEmpty},
        {"<!ELEMENT a>", {}, nameEmpty},
        {"<a></b>", {"start a"}, "TXmlReader::parseEndTag -> a != b"},
        {"<a></>", {"start a"}, "TXmlReader::parseEndTag -> a != "},
        {"<a/></a>", {"start a", "end a"}, "TXmlReader::parseEndTag -> no open element for a"},
        {"</a>", {}, "TXmlReader::parseEndTag -> no open element for a"},
        {"<a><b></b>", {"start a", "start b", "end b"}, "TXmlReader::parse --> TagStack not empty"},
        {"<a>\0</a>"s, {"start a"}, "TXmlReader::parse --> TagStack not empty"},
        {"<a>text", {"start a"}, streamEmpty},
        {"text", {}, streamEmpty},
        {"<a x=\"1", {}, streamEmpty},
        {"<a><<b>", {"start a"}, streamEmpty},
        {"<!-- a -- b -->", {"comment [ a ]"}, expectCommentEnd},
        {"<!-- 1 > 0 -->", {"comment [ 1 ]"}, expectCommentEnd},
        {"<!-->", {"comment []"}, expectCommentEnd},
        {"<!-- a --->", {"comment [ a ]"}, expectCommentEnd},
        {"<?xml-stylesheet href=\"s\"?>",
         {"prolog", "prolog end"},
         "TXmlReader::parseProlog -> expect '?>'"},
        {"<?xml v=\"1\">",
         {"prolog", "attr v [1]", "prolog end"},
         "TXmlReader::parseProlog -> expect '?>'"},
    });
}

// The first parse leaves a and b open. The second still reports "no open element" rather than a
// mismatch with b, so the stack was emptied in between, and the third parse then succeeds.
TEST(XmlReaderTest, EveryParseStartsWithNoOpenElements) {
    TXmlReader reader;
    EXPECT_EQ(parseText(reader, "<a><b>").error, "TXmlReader::parse --> TagStack not empty");
    EXPECT_EQ(parseText(reader, "</b>").error, "TXmlReader::parseEndTag -> no open element for b");
    EXPECT_EQ(parseText(reader, "<c></c>").events, (std::vector<std::string>{"start c", "end c"}));
}

// With no sink set, every construct (prolog, comment, attribute, text, empty tag) still parses
// without error.
TEST(XmlReaderTest, WithoutSinkEventsAreDropped) {
    TXmlReader reader;
    TMStream stream;
    fillStream(stream, "<?xml v='1'?><!--c--><a x='1'>t<b/></a>");
    EXPECT_EQ(errorText([&] { reader.parse(stream); }), "<no error>");
}

// A stream that stops giving bytes after `limit` of them while never admitting its end, like
// a file whose reads start failing.
class FailingStream : public TStream {
  public:
    // limit caps how many bytes can ever be read, whatever the string holds.
    FailingStream(const std::string& bytes, int limit) : bytes_(bytes), limit_(limit) {}
    int write(const void*, int) override { return 0; }
    int read(void* buffer, int count) override {
        // n is what remains below the smaller of limit and size. For size 17, limit 4, position 0
        // and count 100, n is 4, and every later read gives 0.
        int n = std::min(count, std::min(limit_, int(bytes_.size())) - position_);
        if (n <= 0) return 0;
        bytes_.copy(static_cast<char*>(buffer), size_t(n), size_t(position_));
        position_ += n;
        return n;
    }
    int seek(int offset, int origin) override {
        // fromCurrent moves relative to the position; any other origin is treated as an absolute
        // offset.
        position_ = origin == fromCurrent ? position_ + offset : offset;
        return position_;
    }
    int size() override { return int(bytes_.size()); }
    int position() override { return position_; }
    // End of file is never reported, so the reader can only notice the end through a read that
    // returns 0.
    bool eof() override { return false; }

  private:
    std::string bytes_;
    int limit_;
    int position_ = 0;
};

// With limit 4 the reader gets "<a x", which stops inside a tag. Limit 9 gives exactly "<a
// x='1'>", a complete open tag with nothing after it. Limit 11 adds "te", cutting the text short.
// Limit 0 reads as an empty document.
TEST(XmlReaderTest, FailingReadsEndTheDocument) {
    const std::string document = "<a x='1'>text</a>";
    const std::pair<int, std::string> cases[] = {
        {0, "<no error>"},
        {4, "TXmlReader::readToken --> stream is empty"},
        {11, "TXmlReader::readToken --> stream is empty"},
        {9, "TXmlReader::parse --> TagStack not empty"},
        {int(document.size()), "<no error>"},
    };
    for (const auto& [limit, error] : cases) {
        SCOPED_TRACE(limit);
        TXmlReader reader;
        FailingStream stream(document, limit);
        EXPECT_EQ(errorText([&] { reader.parse(stream); }), error);
    }
}

// Every prefix of a document that uses every construct either parses or fails with one of the
// reader's errors; nothing reads past the bytes given.
TEST(XmlReaderTest, EveryTruncationEndsInEventsOrAnError) {
    // The document holds a prolog, a comment, both quote styles, an empty tag, text with an
    // entity, angle brackets inside a value and an end tag with a blank before '>'.
    const std::string document =
        "<?xml version=\"1.0\"?>\n<!-- note -->\n<R a='1' b=\"x'y\">\n  <E/>\n  text &amp; "
        "more\n  <F q=\"<g>\"></F >\n</R>\n";
    // n runs up to size inclusive, so both the empty prefix and the whole document are tried.
    for (size_t n = 0; n <= document.size(); ++n) {
        Parsed parsed = parseText(document.substr(0, n));
        // rfind(prefix, 0) == 0 is a starts-with test: any error must come from the reader itself.
        EXPECT_TRUE(parsed.error == "<no error>" || parsed.error.rfind("TXmlReader::", 0) == 0)
            << n << ": " << parsed.error;
    }
    EXPECT_EQ(parseText(document).error, "<no error>");
}

}  // namespace
}  // namespace ko

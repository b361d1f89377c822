// A small XML reader for the configuration documents: elements with attributes, empty-element
// tags, the <?xml ...?> prolog, comments and character data, delivered as events.
#pragma once

#include <deque>
#include <string>

#include "foundation/base.h"
#include "foundation/stream.h"

namespace ko {

// Receiver of the reader's events; every handler does nothing unless overridden. Names,
// values and texts are byte strings exactly as written (no entity decoding).
class TXmlEvent : public virtual TBase {
  public:
    ~TXmlEvent() override = default;

    // A start tag or an empty-element tag has been read.
    virtual void onStartTag(const std::string& name) { (void)name; }
    // An end tag has been read, or an empty-element tag has ended.
    virtual void onEndTag(const std::string& name) { (void)name; }
    virtual void onPrologBegin() {}
    // The prolog's attributes have been read.
    virtual void onPrologEnd() {}
    virtual void onComment(const std::string& text) { (void)text; }
    // Character data outside markup: leading white space dropped, trailing white space kept.
    virtual void onText(const std::string& text) { (void)text; }
    // An attribute of a start tag, empty-element tag or prolog.
    virtual void onAttribute(const std::string& name, const std::string& value) {
        (void)name;
        (void)value;
    }
};

// Turns a byte stream into XML events. Bytes are single 8-bit characters; element and
// attribute names are ASCII letters, digits and the underscore. Document type declarations,
// CDATA sections and processing instructions other than <?xml ...?> are rejected. One reader
// reads one document at a time; every error is raised through raiseError and the events
// delivered before it stay delivered.
class TXmlReader : public virtual TBase {
  public:
    TXmlReader() = default;
    ~TXmlReader() override = default;

    // A new, empty reader.
    TBase* clone() const override { return new TXmlReader; }

    // The receiver of the events (not owned); with null every event is dropped.
    void setEvent(TXmlEvent* sink) { sink_ = sink; }
    // Reads the stream to its end (or to a zero byte where a token would start) and raises
    // the events in document order.
    void parse(TStream& stream);

  private:
    bool readToken(TStream& stream);
    void dispatch();

    void parseTag();
    void parseAttribute();
    void parseEndTag();
    void parseProlog();
    void parseComment();

    // Scans inside the current markup token; each advances the position and stops at the
    // token's end.
    void skipSpace();
    std::string scanName();
    std::string scanTagClose();
    std::string scanPunctuation();
    std::string scanAttributeValue();
    std::string scanBytes(size_t count);
    std::string scanCommentText();

    std::deque<std::string> tagStack_;  // open elements, innermost last
    TXmlEvent* sink_ = nullptr;
    char quote_ = 0;  // the byte the last punctuation scan stood on
    std::string token_;
    size_t position_ = 0;
};

}  // namespace ko

#include "xml/reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/log.h"

namespace ko {
namespace {

bool isSpace(char c) {
    uint8_t b = uint8_t(c);
    return b >= 1 && b <= 32;
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isTagCloseChar(char c) {
    return c != '\0' && std::strchr("!-/>?]", c) != nullptr;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The run of bytes from the position that `accept` takes; the position moves past it.
template <class Accept>
std::string takeWhile(const std::string& token, size_t& position, Accept accept) {
    size_t start = position;
    while (position < token.size() && accept(token[position]))
        ++position;
    return token.substr(start, position - start);
}

// One byte from the stream; false at its end, or when the stream gives nothing more.
bool nextByte(TStream& stream, char& c) {
    return !stream.eof() && stream.read(&c, 1) == 1;
}

}  // namespace

void TXmlReader::parse(TStream& stream) {
    tagStack_.clear();
    while (readToken(stream))
        dispatch();
    if (!tagStack_.empty()) raiseError("TXmlReader::parse --> TagStack not empty");
}

// Reads the next token into token_: a markup token from `<` to its matching `>`, or
// character data up to the next `<`. Returns false at the end of the document.
bool TXmlReader::readToken(TStream& stream) {
    token_.clear();
    position_ = 0;
    char c = 0;
    do {
        if (!nextByte(stream, c) || c == '\0') return false;
    } while (isSpace(c));
    token_.push_back(c);

    if (c == '<') {
        // Quotes and comments do not protect angle brackets: every one of them counts.
        int64_t depth = 1;
        while (depth > 0) {
            if (!nextByte(stream, c)) raiseError("TXmlReader::readToken --> stream is empty");
            token_.push_back(c);
            if (c == '<') ++depth;
            if (c == '>') --depth;
        }
        return true;
    }
    for (;;) {
        if (!nextByte(stream, c)) raiseError("TXmlReader::readToken --> stream is empty");
        if (c == '<') {
            stream.seek(-1, TStream::fromCurrent);
            return true;
        }
        token_.push_back(c);
    }
}

void TXmlReader::dispatch() {
    if (startsWith(token_, "<!DOCTYPE"))
        raiseError("TXmlReader::parseDoctype -> is not implementation");
    if (startsWith(token_, "<![CDATA["))
        raiseError("TXmlReader::parseCdata -> is not implementation");
    if (startsWith(token_, "<?xml")) {
        parseProlog();
    } else if (startsWith(token_, "<!--")) {
        parseComment();
    } else if (startsWith(token_, "</")) {
        parseEndTag();
    } else if (startsWith(token_, "<")) {
        parseTag();
    } else if (sink_) {
        sink_->onText(token_);
    }
}

void TXmlReader::parseTag() {
    position_ = 1;
    std::string name = scanName();
    if (name.empty()) raiseError("TXmlReader::parseTag --> name is empty");
    if (sink_) sink_->onStartTag(name);
    tagStack_.push_back(name);
    parseAttribute();
    std::string close = scanTagClose();
    if (close == "/>") {
        tagStack_.pop_back();
        if (sink_) sink_->onEndTag(name);
    } else if (close != ">") {
        raiseError("TXmlReader::parseTag -> expect '>' or '/>'");
    }
}

void TXmlReader::parseAttribute() {
    for (;;) {
        std::string name = scanName();
        if (name.empty()) return;
        if (scanPunctuation() != "=") raiseError("TXmlReader::parseAttribute -> expect '='");
        std::string open = scanPunctuation();
        if (open != "\"" && open != "'") raiseError("TXmlReader::parseAttribute -> expect ''");
        // The value ends at the quote that opened it, so the other quote may occur inside.
        std::string value = scanAttributeValue();
        std::string close = scanPunctuation();
        if (close != "\"" && close != "'") raiseError("TXmlReader::parseAttribute -> expect ''");
        if (sink_) sink_->onAttribute(name, value);
    }
}

void TXmlReader::parseEndTag() {
    position_ = 2;
    std::string name = scanName();  // whatever follows the name is ignored
    if (tagStack_.empty())
        raiseError("TXmlReader::parseEndTag -> no open element for %s", name.c_str());
    if (tagStack_.back() != name)
        raiseError("TXmlReader::parseEndTag -> %s != %s", tagStack_.back().c_str(), name.c_str());
    if (sink_) sink_->onEndTag(name);
    tagStack_.pop_back();
}

void TXmlReader::parseProlog() {
    position_ = 5;
    if (sink_) sink_->onPrologBegin();
    parseAttribute();
    if (sink_) sink_->onPrologEnd();
    skipSpace();
    if (scanBytes(2) != "?>") raiseError("TXmlReader::parseProlog -> expect '?>'");
}

void TXmlReader::parseComment() {
    position_ = 4;
    std::string text = scanCommentText();
    if (sink_) sink_->onComment(text);
    // The message names the prolog: that is the text users and logs have always seen.
    if (scanBytes(3) != "-->") raiseError("TXmlReader::parseProlog -> expect '-->'");
}

void TXmlReader::skipSpace() {
    takeWhile(token_, position_, isSpace);
}

std::string TXmlReader::scanName() {
    skipSpace();
    return takeWhile(token_, position_, isNameChar);
}

std::string TXmlReader::scanTagClose() {
    skipSpace();
    return takeWhile(token_, position_, isTagCloseChar);
}

std::string TXmlReader::scanPunctuation() {
    skipSpace();
    quote_ = position_ < token_.size() ? token_[position_] : '\0';
    if (quote_ == '=' || quote_ == '"' || quote_ == '\'') return scanBytes(1);
    return std::string();
}

std::string TXmlReader::scanAttributeValue() {
    return takeWhile(token_, position_, [this](char c) { return c != quote_; });
}

std::string TXmlReader::scanBytes(size_t count) {
    size_t start = position_;
    position_ += std::min(count, token_.size() - std::min(position_, token_.size()));
    return token_.substr(start, position_ - start);
}

// Up to the first "--"; the token's last byte (its closing `>`) is never part of the text.
std::string TXmlReader::scanCommentText() {
    size_t start = position_;
    size_t limit = token_.empty() ? 0 : token_.size() - 1;
    while (position_ < limit && token_.compare(position_, 2, "--") != 0)
        ++position_;
    return token_.substr(start, position_ - start);
}

}  // namespace ko

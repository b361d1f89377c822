#include "xml/tree.h"

#include <cstdlib>
#include <new>

#include "foundation/fstream.h"
#include "foundation/log.h"
#include "foundation/mstream.h"

namespace ko {

TXmlTree::TXmlTree() : TXmlNode("root"), current_(this) {}

void TXmlTree::loadFile(const std::string& path) {
    TFStream file(path, "r");
    int size = file.size();
    if (size < 0) raiseError("TXmlTree::loadFile -> file '%s' is too large to read", path.c_str());
    auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(size > 0 ? size : 1)));
    if (!buffer) throw std::bad_alloc();
    // A file that shrank since its size was taken is read as far as it goes.
    int got = file.read(buffer, size);
    TMStream stream(buffer, got > 0 ? got : 0, TMStream::ownsBuffer);
    file.close();
    load(stream);
}

void TXmlTree::load(TStream& stream) {
    clearChildren();
    current_ = this;
    TXmlReader reader;
    reader.setEvent(this);
    reader.parse(stream);
}

TXmlTree* TXmlTree::clone() const {
    return static_cast<TXmlTree*>(TXmlNode::clone());
}

TXmlNode* TXmlTree::copyShallow() const {
    return copyAs<TXmlTree>();
}

bool TXmlTree::writeHead(TStream&, int) const {
    return true;
}

void TXmlTree::writeTail(TStream&, int) const {}

void TXmlTree::leaveCurrent() {
    if (current_ != this && current_->parent()) current_ = current_->parent();
}

void TXmlTree::onStartTag(const std::string& name) {
    auto* node = new TXmlNode(name);
    current_->addChild(node);
    current_ = node;
}

void TXmlTree::onEndTag(const std::string&) {
    leaveCurrent();
}

void TXmlTree::onPrologBegin() {
    auto* prolog = new TXmlProlog;
    current_->addChild(prolog);
    current_ = prolog;
}

void TXmlTree::onPrologEnd() {
    leaveCurrent();
}

void TXmlTree::onComment(const std::string& text) {
    current_->addChild(new TXmlComment(text));
}

void TXmlTree::onText(const std::string& text) {
    // Each text replaces the node's earlier one: only the last text of an element is kept.
    current_->value = text;
}

void TXmlTree::onAttribute(const std::string& name, const std::string& value) {
    current_->attributes.add(new TXmlAttr(name, value));
}

}  // namespace ko

#include "xml/tree.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "foundation/fstream.h"
#include "foundation/log.h"
#include "foundation/mstream.h"

namespace ko {

TXmlTree::TXmlTree() : TXmlNode("root"), current_(this) {}

void TXmlTree::loadFile(const std::string& path) {
    TFStream file(path, "r");
    // A folder opens but has no size; a read that stops short is not a shorter document.
    int size = file.size();
    if (size < 0) raiseError("TXmlTree::loadFile -> Cannot read file '%s'", path.c_str());
    auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(size > 0 ? size : 1)));
    if (!buffer) throw std::bad_alloc();
    TMStream stream(buffer, size, TMStream::ownsBuffer);
    if (file.read(buffer, size) != size)
        raiseError("TXmlTree::loadFile -> Cannot read file '%s'", path.c_str());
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

void TXmlTree::childrenCleared() {
    current_ = this;
    attributesOf_ = nullptr;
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
    if (attributesOf_ != current_ ||
        attributeNames_.size() != size_t(current_->attributes.count())) {
        // A fresh set: clearing one keeps its buckets, and clearing those costs their number.
        attributeNames_ = std::unordered_set<std::string>();
        for (const TXmlAttr* attr : current_->attributes.items())
            attributeNames_.insert(attr->name);
        attributesOf_ = current_;
    }
    if (!attributeNames_.insert(name).second) {
        // A repeated name goes through the list's own check, which refuses it.
        current_->attributes.add(new TXmlAttr(name, value));
        return;
    }
    std::unique_ptr<TXmlAttr> attr(new TXmlAttr(name, value));
    current_->attributes.append(attr.get());
    attr.release();
}

}  // namespace ko

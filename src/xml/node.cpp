/*
 * Implements element, prolog and comment nodes: owning children, finding them by name or position,
 * deep copying, assigning and writing indented text. A deep copy is copyShallow, which each class
 * overrides so the copy keeps its class, followed by copyChildren, which walks a list of pending
 * pairs. Destruction hands released children to destroyNodes, and writing keeps a stack of open
 * nodes. A node's writeHead decides whether its children and writeTail follow. clearChildren calls
 * childrenCleared only after the children are gone, so a subclass can reset its own state.
 */
#include "xml/node.h"

#include <memory>
#include <utility>

#include "foundation/log.h"
#include "xml/assign_source.h"

namespace ko {
namespace {

void writeBytes(TStream& stream, const std::string& bytes) {
    stream.write(bytes.data(), int(bytes.size()));
}

void writeBlanks(TStream& stream, int count) {
    static const char blanks[] = "                                                                ";
    const int chunk = int(sizeof blanks) - 1;
    // A count above the literal's length goes out as full chunks and then the rest; zero or a
    // negative count writes nothing.
    for (; count > 0; count -= chunk)
        stream.write(blanks, count < chunk ? count : chunk);
}

}  // namespace

// Destroys the nodes and everything below them, one node at a time: each node's children are
// taken away before it is deleted, so no destructor ever recurses.
void TXmlNode::destroyNodes(std::vector<TXmlNode*> pending) {
    while (!pending.empty()) {
        TXmlNode* node = pending.back();
        pending.pop_back();
        std::vector<TXmlNode*> children = node->releaseChildren();
        pending.insert(pending.end(), children.begin(), children.end());
        delete node;
    }
}

TXmlNode::TXmlNode(const std::string& name, const std::string& value) : name(name), value(value) {}

TXmlNode::~TXmlNode() {
    // Inside this destructor the childrenCleared call resolves to this class's empty version, so a
    // subclass's override does not run here.
    clearChildren();
}

void TXmlNode::addChild(TXmlNode* child) {
    // The child is not taken out of any earlier parent's list, so it must be new or already
    // released.
    child->parent_ = this;
    children_.push_back(child);
}

void TXmlNode::clearChildren() {
    // Releasing first leaves children_ empty before childrenCleared runs.
    destroyNodes(releaseChildren());
    childrenCleared();
}

std::vector<TXmlNode*> TXmlNode::releaseChildren() {
    // The caller now owns the returned pointers; this node keeps none.
    return std::exchange(children_, {});
}

int TXmlNode::indexOf(const std::string& childName) const {
    for (size_t i = 0; i < children_.size(); ++i) {
        // Children may share a name; only the first match is found.
        if (children_[i]->name == childName) return int(i);
    }
    return -1;
}

TXmlNode* TXmlNode::operator[](const std::string& childName) const {
    int index = indexOf(childName);
    if (index < 0) raiseError("TXMLNode::operator[] node: %s not exist", childName.c_str());
    return children_[size_t(index)];
}

TXmlNode* TXmlNode::operator[](int index) const {
    if (index < 0 || index >= count()) raiseError("TXMLNode::operator[] index out of range");
    return children_[size_t(index)];
}

void TXmlNode::copyFieldsTo(TXmlNode& target) const {
    target.name = name;
    target.value = value;
    // assign takes a non-const pointer, hence the cast. The list's assign clears the target first,
    // then copies.
    target.attributes.assign(const_cast<TXmlAttrList*>(&attributes));
}

TXmlNode* TXmlNode::copyShallow() const {
    // A subclass without its own override would be copied as a plain TXmlNode.
    return copyAs<TXmlNode>();
}

// Copies the children of `source` below `target`, walking with a list of pending pairs
// instead of recursing.
void TXmlNode::copyChildren(const TXmlNode& source, TXmlNode& target) {
    std::vector<std::pair<const TXmlNode*, TXmlNode*>> pending{{&source, &target}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        for (const TXmlNode* child : from->children()) {
            TXmlNode* copy = child->copyShallow();
            to->addChild(copy);
            // Children are appended in source order, so document order survives even though the
            // walk goes last-in first-out.
            pending.emplace_back(child, copy);
        }
    }
}

TXmlNode* TXmlNode::clone() const {
    // If copying throws, the unique_ptr destroys the partial copy with its children.
    std::unique_ptr<TXmlNode> copy(copyShallow());
    copyChildren(*this, *copy);
    return copy.release();
}

void TXmlNode::assign(TBase* source) {
    TXmlNode* other = assignSource<TXmlNode>(source);
    if (other == this) return;
    // Build the whole copy before anything of this node changes: the source may sit below
    // this node, where clearing the children would destroy it.
    TXmlNode copy;
    other->copyFieldsTo(copy);
    copyChildren(*other, copy);
    clearChildren();
    name = std::move(copy.name);
    value = std::move(copy.value);
    attributes.assign(&copy.attributes);
    // addChild points each moved child's parent at this node.
    for (TXmlNode* child : copy.releaseChildren())
        addChild(child);
}

void TXmlNode::write(TStream& stream, int indent) const {
    // One entry per open node: the node, its indent, and the next child to write.
    struct Open {
        const TXmlNode* node;
        int indent;
        size_t next;
    };
    // A node written on one line gets no writeTail.
    if (!writeHead(stream, indent)) return;
    std::vector<Open> open{{this, indent, 0}};
    while (!open.empty()) {
        // top is not used after push_back, which may move the vector's storage.
        Open& top = open.back();
        if (top.next == top.node->children_.size()) {
            top.node->writeTail(stream, top.indent);
            open.pop_back();
            continue;
        }
        const TXmlNode* child = top.node->children_[top.next++];
        int childIndent = top.node->childIndent(top.indent);
        if (child->writeHead(stream, childIndent)) open.push_back({child, childIndent, 0});
    }
}

bool TXmlNode::writeHead(TStream& stream, int indent) const {
    writeBlanks(stream, indent);
    stream.writeChar('<');
    writeBytes(stream, name);
    attributes.write(stream);
    if (children_.empty()) {
        if (value.empty()) {
            stream.write("/>\n", 3);
        } else {
            stream.writeChar('>');
            writeBytes(stream, value);
            stream.write("</", 2);
            writeBytes(stream, name);
            stream.write(">\n", 2);
        }
        return false;
    }
    stream.write(">\n", 2);
    return true;
}

void TXmlNode::writeTail(TStream& stream, int indent) const {
    // Character data goes after all children: its place among them is not kept.
    if (!value.empty()) {
        // The value is indented two past the tag, whatever childIndent returns.
        writeBlanks(stream, indent + 2);
        writeBytes(stream, value);
        stream.writeChar('\n');
    }
    writeBlanks(stream, indent);
    stream.write("</", 2);
    writeBytes(stream, name);
    stream.write(">\n", 2);
}

TXmlNode* TXmlProlog::copyShallow() const {
    return copyAs<TXmlProlog>();
}

bool TXmlProlog::writeHead(TStream& stream, int indent) const {
    writeBlanks(stream, indent);
    stream.write("<?xml", 5);
    attributes.write(stream);
    stream.write("?>\n", 3);
    // Returning false means a prolog's children are never written, and its name never is.
    return false;
}

TXmlNode* TXmlComment::copyShallow() const {
    return copyAs<TXmlComment>();
}

bool TXmlComment::writeHead(TStream& stream, int indent) const {
    writeBlanks(stream, indent);
    stream.write("<!--", 4);
    // The text goes out as held, so a "--" inside it ends up in the output unchanged.
    writeBytes(stream, value);
    stream.write("-->\n", 4);
    return false;
}

}  // namespace ko

// The nodes of an XML document held in memory: elements, the prolog and comments.
#pragma once

#include <string>
#include <vector>

#include "foundation/storable.h"
#include "foundation/stream.h"
#include "xml/attr.h"

namespace ko {

// An element: a name, its character data, its attributes and its children in document order.
// A node owns its children. Copying, destroying and writing walk the tree without recursion,
// so a document nested as deep as its bytes allow is handled like any other.
class TXmlNode : public TPersist {
  public:
    explicit TXmlNode(const std::string& name = std::string(),
                      const std::string& value = std::string());
    TXmlNode(const TXmlNode&) = delete;
    TXmlNode& operator=(const TXmlNode&) = delete;
    ~TXmlNode() override;

    // Takes ownership of the child, makes this node its parent and appends it.
    void addChild(TXmlNode* child);
    // Destroys every child.
    void clearChildren();
    int count() const { return int(children_.size()); }
    // Position of the first child with that name, or -1.
    int indexOf(const std::string& name) const;
    // The first child with that name; raises "TXMLNode::operator[] node: %s not exist".
    TXmlNode* operator[](const std::string& name) const;
    // The child at that position; raises "TXMLNode::operator[] index out of range".
    TXmlNode* operator[](int index) const;

    // The node this one was added to; null for a node never added.
    TXmlNode* parent() const { return parent_; }
    const std::vector<TXmlNode*>& children() const { return children_; }

    // Makes this node a copy of the source: name, value, attributes and copies of its children
    // (the node keeps its own class). Raises "TBase::as() -> %s" for anything but a node.
    void assign(TBase* source) override;
    // A copy of this node and everything below it, of the same classes.
    TXmlNode* clone() const override;
    // Writes the node and everything below it as indented XML text; indent counts blanks.
    // Nothing is escaped: bytes are written as they are held.
    virtual void write(TStream& stream, int indent = 0) const;

    std::string name;   // empty for a prolog or a comment
    std::string value;  // character data; a comment's text
    TXmlAttrList attributes;

  protected:
    // A node of this node's own class with the same name, value and attributes, no children.
    virtual TXmlNode* copyShallow() const;
    // Writes what comes before the children; returns whether the children and writeTail
    // follow (a node written whole on one line returns false).
    virtual bool writeHead(TStream& stream, int indent) const;
    virtual void writeTail(TStream& stream, int indent) const;
    // The indent of this node's children.
    virtual int childIndent(int indent) const { return indent + 2; }

    void copyFieldsTo(TXmlNode& target) const;
    // A new T with this node's name, value and attributes.
    template <class T>
    TXmlNode* copyAs() const {
        auto* copy = new T;
        copyFieldsTo(*copy);
        return copy;
    }
    // Called after the children have been destroyed.
    virtual void childrenCleared() {}

  private:
    std::vector<TXmlNode*> releaseChildren();
    static void destroyNodes(std::vector<TXmlNode*> pending);
    static void copyChildren(const TXmlNode& source, TXmlNode& target);

    TXmlNode* parent_ = nullptr;
    std::vector<TXmlNode*> children_;
};

// The <?xml ...?> prolog; its attributes are the prolog's pseudo-attributes.
class TXmlProlog : public TXmlNode {
  public:
    TXmlProlog() = default;

  protected:
    TXmlNode* copyShallow() const override;
    bool writeHead(TStream& stream, int indent) const override;
};

// A comment; its value is the comment text.
class TXmlComment : public TXmlNode {
  public:
    explicit TXmlComment(const std::string& text = std::string()) : TXmlNode(std::string(), text) {}

  protected:
    TXmlNode* copyShallow() const override;
    bool writeHead(TStream& stream, int indent) const override;
};

}  // namespace ko

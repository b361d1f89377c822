// A whole XML document in memory, filled by the reader's events.
#pragma once

#include <string>
#include <unordered_set>

#include "foundation/stream.h"
#include "xml/node.h"
#include "xml/reader.h"

namespace ko {

// The document root, named "root": the document's top-level items (prolog, comments, the
// document element) are its children.
class TXmlTree : public TXmlNode, public TXmlEvent {
  public:
    TXmlTree();

    // Reads the whole file and loads it. Raises "TFStream::open -> Cannot open file '%s'",
    // "TXmlTree::loadFile -> Cannot read file '%s'" (a folder, a failing disk), and the
    // reader's and the attribute list's errors.
    void loadFile(const std::string& path);
    // Replaces the children by the document read from the stream. On an error the nodes built
    // so far stay in the tree; the next load starts again from an empty root.
    void load(TStream& stream);

    // A copy of the tree (the same classes below it), ready to load again.
    TXmlTree* clone() const override;

    // The node that receives the next events; the tree itself after a complete document.
    TXmlNode* current() const { return current_; }

    void onStartTag(const std::string& name) override;
    void onEndTag(const std::string& name) override;
    void onPrologBegin() override;
    void onPrologEnd() override;
    void onComment(const std::string& text) override;
    void onText(const std::string& text) override;
    void onAttribute(const std::string& name, const std::string& value) override;

  protected:
    TXmlNode* copyShallow() const override;
    // The root itself is not written; its children are written at the given indent.
    bool writeHead(TStream& stream, int indent) const override;
    void writeTail(TStream& stream, int indent) const override;
    int childIndent(int indent) const override { return indent; }
    void childrenCleared() override;

  private:
    // Moves current up to its parent, never above the tree.
    void leaveCurrent();

    TXmlNode* current_;
    // The attribute names of the element being read, so that a tag with very many attributes
    // is checked for repeated names in linear time; names kept for attributesOf_ only.
    std::unordered_set<std::string> attributeNames_;
    const TXmlNode* attributesOf_ = nullptr;
};

}  // namespace ko

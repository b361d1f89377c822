// Helpers shared by the XML tests.
#pragma once

#include <string>

#include "foundation/mstream.h"
#include "xml/node.h"
#include "xml/tree.h"

namespace xml_testing {

// Puts the text into an empty memory stream and rewinds it.
inline void fillStream(ko::TMStream& stream, const std::string& text) {
    stream.write(text.data(), int(text.size()));
    stream.seek(0, ko::TStream::fromStart);
}

inline void loadText(ko::TXmlTree& tree, const std::string& text) {
    ko::TMStream stream;
    fillStream(stream, text);
    tree.load(stream);
}

// Everything the stream holds.
inline std::string textOf(const ko::TMStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.data()),
                       size_t(const_cast<ko::TMStream&>(stream).size()));
}

// What write produces for the node at the given indent.
inline std::string writtenText(const ko::TXmlNode& node, int indent = 0) {
    ko::TMStream stream;
    node.write(stream, indent);
    return textOf(stream);
}

}  // namespace xml_testing

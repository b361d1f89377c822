// Configuration documents: the XML reader building a document tree, and the writer and copy of
// whatever tree it built.
#include "fuzz_support.h"
#include "xml/tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    verdimet::fuzz::initProcess();
    verdimet::fuzz::TInputStream in(data, size);
    ko::TXmlTree tree;
    try {
        tree.load(in);
    } catch (const ko::Exception&) {
        // The nodes read before the error stay; they must still copy and write.
    }
    ko::TMStream out;
    tree.write(out);
    ko::TRef<ko::TXmlTree> copy = ko::TRef<ko::TXmlTree>::adopt(tree.clone());
    return 0;
}

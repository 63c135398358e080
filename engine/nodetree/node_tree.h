#pragma once
// Loading ".csb" node-tree files (our JSON format, see FORMAT.md beside this) into
// nodes. A file is parsed once per run and every load builds fresh nodes from it.
// Broken input never fails a load: what is broken is left out with a warning.

#include <memory>
#include <string_view>

#include "engine/core/node.h"
#include "engine/nodetree/tree_document.h"

namespace loom {

class NodeTree {
public:
    // The file's root node (autoreleased), resolved through the search paths. A missing
    // file gives an empty node and a recorded miss; a broken one an empty or partial node.
    static Node* load(std::string_view file);
    // The same from the file's text; `nameForLogs` names it in warnings. Not cached.
    static Node* loadFromString(std::string_view text, std::string_view nameForLogs = "<text>");
    // Nodes built from an already parsed file.
    static Node* build(const TreeDocument& doc);

    // The parsed file, from the cache or read now. A missing file gives a document
    // without root or timeline (and a recorded miss), and is not cached.
    static std::shared_ptr<const TreeDocument> document(std::string_view file);
    // Forgets every parsed file (tests; a new asset pack).
    static void clearCache();
    static size_t cachedFiles();
};

}  // namespace loom

#pragma once

// QZML nodes as Lua tables and back, beside the other value casts (see
// luavaluecasts.h). A binding whose functions take or return QZMLNodePtr
// includes this header as well as luainterface.h.

#include <framework/qzml/declarations.h>

// A table of the node's children: a unique child with a tag under its tag,
// the others under array indexes. Values become booleans, numbers or
// strings; a null node (or pointer) is nil.
int push_luavalue(const QZMLNodePtr& node);
// A unique node with an empty tag whose children are the table's entries,
// named by their keys. Fails for anything but a table, and for a table nested
// deeper than QZMLNode::MaxDepth (a table that holds itself is one).
bool luavalue_cast(int index, QZMLNodePtr& node);

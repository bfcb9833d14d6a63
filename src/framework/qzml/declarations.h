#pragma once

// What headers that hold or pass QZML nodes need, without the node's definition.

#include <framework/stdext/shared_object.h>

#include <vector>

class QZMLNode;
class QZMLDocument;
class QZMLParser;
class QZMLEmitter;
class QZMLException;

typedef stdext::shared_object_ptr<QZMLNode> QZMLNodePtr;
typedef stdext::shared_object_ptr<QZMLDocument> QZMLDocumentPtr;
typedef std::vector<QZMLNodePtr> QZMLNodeList;

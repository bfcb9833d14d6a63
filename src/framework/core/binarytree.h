#pragma once

// The program's binary node-tree format: a node is 0xFE, its content, 0xFF.
// The content mixes data bytes and complete child nodes; a data byte 0xFD,
// 0xFE or 0xFF is escaped by a 0xFD in front of it. Numbers are
// little-endian; the first data byte of a node is its type.

#include "filestream.h"

#include <framework/stdext/shared_object.h>
#include <framework/util/databuffer.h>
#include <framework/util/point.h>

#include <string>
#include <vector>

class OutputBinaryTree;
typedef stdext::shared_object_ptr<OutputBinaryTree> OutputBinaryTreePtr;

// A lazy reader of one node. It remembers only where the node's content
// starts, so its data and children may be read in any order and more than
// once; each read seeks the shared stream. Errors throw stdext::exception
// with the "BinaryTree: ..." texts, or the stream's own.
class BinaryTree : public stdext::shared_object
{
public:
    enum : uint8 { Escape = 0xFD, NodeStart = 0xFE, NodeEnd = 0xFF };

    // The node whose content begins at the stream's current position.
    explicit BinaryTree(const FileStreamPtr& fin);

    // Moves the stream past the end of the node being read, children and all.
    void skipNodes();
    // The child nodes in file order, read afresh from the stream each time.
    std::vector<BinaryTreePtr> getChildren();

    void seek(uint32 pos);
    void skip(uint32 len);
    uint32 tell();
    bool canRead();

    uint8 getU8();
    uint16 getU16();
    uint32 getU32();
    // With length 0 the length is read first as a u16.
    std::string getString(uint16 length = 0);
    Point getPoint();

private:
    // Reads the node's own data once, before its first use.
    void unserialize();
    // The next n data bytes, or the named failure; advances past them.
    const uint8* take(uint32 n, const char* failure);

    FileStreamPtr m_fin;
    DataBuffer<uint8> m_buffer;
    uint32 m_pos;
    uint32 m_startPos;
};

// A sequential writer: the constructor starts the root node (type 0), the
// caller ends it with endNode.
class OutputBinaryTree : public stdext::shared_object
{
public:
    explicit OutputBinaryTree(const FileStreamPtr& fin);

    void startNode(uint8 node);
    void endNode();

    void addU8(uint8 v);
    void addU16(uint16 v);
    void addU32(uint32 v);
    void addString(const std::string& v);
    void addPos(uint16 x, uint16 y, uint8 z);
    // Node data, escaped.
    void write(const uint8* data, std::size_t size);

private:
    FileStreamPtr m_fin;
};

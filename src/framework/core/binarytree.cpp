#include "binarytree.h"

#include <framework/stdext/endian.h>
#include <framework/stdext/exception.h>

#include <algorithm>
#include <limits>

namespace {
constexpr uint32 Unread = std::numeric_limits<uint32>::max();
}

BinaryTree::BinaryTree(const FileStreamPtr& fin) : m_fin(fin), m_pos(Unread), m_startPos(fin->tell()) {}

void BinaryTree::skipNodes()
{
    // A depth count instead of recursion: a crafted file of nested node
    // starts must not be able to exhaust the stack.
    uint64 depth = 0;
    while (true) {
        switch (m_fin->getU8()) {
        case Escape:
            m_fin->getU8();
            break;
        case NodeStart:
            ++depth;
            break;
        case NodeEnd:
            if (depth == 0)
                return;
            --depth;
            break;
        default:
            break;
        }
    }
}

void BinaryTree::unserialize()
{
    if (m_pos != Unread)
        return;
    // Set first: a node cut short keeps what it had read and is not read again.
    m_pos = 0;
    m_fin->seek(m_startPos);
    while (true) {
        const uint8 byte = m_fin->getU8();
        switch (byte) {
        case Escape:
            m_buffer.add(m_fin->getU8());
            break;
        case NodeStart:
            skipNodes();
            break;
        case NodeEnd:
            return;
        default:
            m_buffer.add(byte);
            break;
        }
    }
}

std::vector<BinaryTreePtr> BinaryTree::getChildren()
{
    std::vector<BinaryTreePtr> children;
    m_fin->seek(m_startPos);
    while (true) {
        switch (m_fin->getU8()) {
        case Escape:
            m_fin->getU8();
            break;
        case NodeStart: {
            BinaryTreePtr child(new BinaryTree(m_fin));
            children.push_back(child);
            child->skipNodes();
            break;
        }
        case NodeEnd:
            return children;
        default:
            break;
        }
    }
}

void BinaryTree::seek(uint32 pos)
{
    unserialize();
    if (pos > m_buffer.size())
        stdext::throw_exception("BinaryTree: seek failed");
    m_pos = pos;
}

void BinaryTree::skip(uint32 len)
{
    // Summed wide: a length near the type's limit must not wrap to a valid
    // position; no node holds as many bytes as the cap.
    const uint64 pos = static_cast<uint64>(tell()) + len;
    seek(static_cast<uint32>(std::min<uint64>(pos, std::numeric_limits<uint32>::max())));
}

uint32 BinaryTree::tell()
{
    unserialize();
    return m_pos;
}

bool BinaryTree::canRead()
{
    unserialize();
    return m_pos < m_buffer.size();
}

const uint8* BinaryTree::take(uint32 n, const char* failure)
{
    unserialize();
    if (m_buffer.size() - m_pos < n)
        stdext::throw_exception(failure);
    const uint8* at = m_buffer.data() + m_pos;
    m_pos += n;
    return at;
}

uint8 BinaryTree::getU8()
{
    return *take(1, "BinaryTree: getU8 failed");
}

uint16 BinaryTree::getU16()
{
    return stdext::readLE16(take(2, "BinaryTree: getU16 failed"));
}

uint32 BinaryTree::getU32()
{
    return stdext::readLE32(take(4, "BinaryTree: getU32 failed"));
}

std::string BinaryTree::getString(uint16 length)
{
    if (length == 0)
        length = getU16();
    const uint8* at = take(length, "BinaryTree: getString failed: string length exceeded buffer size.");
    return std::string(reinterpret_cast<const char*>(at), length);
}

Point BinaryTree::getPoint()
{
    const int x = getU8();
    const int y = getU8();
    return Point(x, y);
}

OutputBinaryTree::OutputBinaryTree(const FileStreamPtr& fin) : m_fin(fin)
{
    startNode(0);
}

void OutputBinaryTree::startNode(uint8 node)
{
    m_fin->addU8(BinaryTree::NodeStart);
    write(&node, 1);
}

void OutputBinaryTree::endNode()
{
    m_fin->addU8(BinaryTree::NodeEnd);
}

void OutputBinaryTree::addU8(uint8 v)
{
    write(&v, 1);
}

void OutputBinaryTree::addU16(uint16 v)
{
    write(stdext::toLE(v).data(), 2);
}

void OutputBinaryTree::addU32(uint32 v)
{
    write(stdext::toLE(v).data(), 4);
}

void OutputBinaryTree::addString(const std::string& v)
{
    if (v.size() > std::numeric_limits<uint16>::max())
        stdext::throw_exception("too long string");
    addU16(static_cast<uint16>(v.size()));
    write(reinterpret_cast<const uint8*>(v.data()), v.size());
}

void OutputBinaryTree::addPos(uint16 x, uint16 y, uint8 z)
{
    addU16(x);
    addU16(y);
    addU8(z);
}

void OutputBinaryTree::write(const uint8* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const uint8 v = data[i];
        if (v == BinaryTree::Escape || v == BinaryTree::NodeStart || v == BinaryTree::NodeEnd)
            m_fin->addU8(BinaryTree::Escape);
        m_fin->addU8(v);
    }
}

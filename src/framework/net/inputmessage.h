#pragma once

#include "declarations.h"

#include <framework/luaengine/luaobject.h>
#include <framework/stdext/types.h>
#include <framework/util/point.h>

#include <algorithm>
#include <string>

// A received message in a fixed buffer: typed little-endian reads, each
// checked against the message and the buffer before it touches a byte. The
// framing appends what arrives and reads its header fields in front of the
// body, so the body always starts at MAX_HEADER_SIZE.
class InputMessage : public LuaObject
{
public:
    enum { BUFFER_MAXSIZE = 65536, MAX_HEADER_SIZE = 8 };

    InputMessage();

    void setBuffer(const std::string& buffer);
    std::string getBuffer() const;
    void setReadPos(uint16 readPos) { m_readPos = readPos; }
    // Unchecked: the next read checks.
    void skipBytes(uint16 bytes) { m_readPos = std::min<int>(m_readPos + bytes, BUFFER_MAXSIZE); }

    uint8 getU8();
    uint16 getU16();
    uint32 getU32();
    uint64 getU64();
    int8 getI8() { return static_cast<int8>(getU8()); }
    int16 getI16() { return static_cast<int16>(getU16()); }
    int32 getI32() { return static_cast<int32>(getU32()); }
    int64 getI64() { return static_cast<int64>(getU64()); }
    double getDouble();
    std::string getString();
    Point getPoint();

    uint8 peekU8();
    uint16 peekU16();
    uint32 peekU32();
    uint64 peekU64();
    int8 peekI8() { return static_cast<int8>(peekU8()); }
    int16 peekI16() { return static_cast<int16>(peekU16()); }
    int32 peekI32() { return static_cast<int32>(peekU32()); }
    int64 peekI64() { return static_cast<int64>(peekU64()); }

    // Deciphers a block of the crypt service's key size in place and tells
    // whether its first byte is 0; false when the block cannot be deciphered.
    bool decryptRsa(int size);

    int getReadSize() const { return m_readPos - m_headerPos; }
    int getUnreadSize() const { return m_messageSize - getReadSize(); }
    int getMessageSize() const { return m_messageSize; }
    bool eof() const { return getReadSize() >= m_messageSize; }

    // Used by the framing.
    void reset();
    void appendBytes(const uint8* bytes, std::size_t size);
    void setHeaderSize(uint16 size);
    bool verifyChecksum();
    void setMessageSize(int size) { m_messageSize = size; }
    int getReadPos() const { return m_readPos; }
    int getHeaderPos() const { return m_headerPos; }
    uint8* getReadBuffer() { return m_buffer + m_readPos; }

private:
    // Throws "InputMessage eof reached" unless n more bytes can be read.
    void checkRead(int bytes) const;
    template<typename T> T peekLittle();
    template<typename T> T getLittle();

    // Wider than the 16 bits they travel in: a full buffer's end, 65536, is
    // a position and a size too.
    int m_headerPos;
    int m_readPos;
    int m_messageSize;
    uint8 m_buffer[BUFFER_MAXSIZE];
};

#pragma once

#include "declarations.h"

#include <framework/luaengine/luaobject.h>
#include <framework/stdext/types.h>

#include <string>

// A message being built in a fixed buffer: typed little-endian writes, each
// checked against the buffer first. The body starts at MAX_HEADER_SIZE; the
// framing prepends its header fields into the room in front of it.
class OutputMessage : public LuaObject
{
public:
    enum { BUFFER_MAXSIZE = 65536, MAX_HEADER_SIZE = 8, MAX_STRING_LENGTH = 65536 };

    OutputMessage();

    void reset();
    std::string getBuffer() const;

    void addU8(uint8 value);
    void addU16(uint16 value);
    void addU32(uint32 value);
    void addU64(uint64 value);
    void addString(const std::string& text);
    void addPaddingBytes(int bytes, uint8 byte = 0);
    void addBytes(const uint8* bytes, std::size_t size);

    // Replaces the last key-size bytes by the raw RSA public-key operation.
    void encryptRsa();

    int getMessageSize() const { return m_messageSize; }
    void setMessageSize(uint16 size) { m_messageSize = size; }
    int getWritePos() const { return m_writePos; }
    void setWritePos(uint16 writePos) { m_writePos = writePos; }

    // Used by the framing.
    void prependChecksum();
    void prependMessageSize();
    int getHeaderPos() const { return m_headerPos; }
    uint8* getHeaderBuffer() { return m_buffer + m_headerPos; }
    // The message size, less what a size set from outside would claim past
    // the end of the buffer.
    std::size_t getFramedSize() const;

private:
    // Throws "OutputMessage max buffer size reached" unless n more bytes fit.
    void checkWrite(std::size_t bytes) const;
    template<typename T> void addLittle(T value);

    // Wider than the 16 bits they travel in: a full buffer's end, 65536, is
    // a position and a size too.
    int m_headerPos;
    int m_writePos;
    int m_messageSize;
    uint8 m_buffer[BUFFER_MAXSIZE];
};

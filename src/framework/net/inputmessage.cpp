/*
 * Reads typed values from a received message held in a fixed buffer. The typed reads go through
 * peekLittle, where checkRead throws before any byte is touched, and getLittle then moves the read
 * position. Positions are offsets into the whole buffer, while the message size counts from the
 * header position.
 */
#include "inputmessage.h"

#include <framework/stdext/assert.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/math.h>
#include <framework/util/crypt.h>

#include <boost/endian/conversion.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

InputMessage::InputMessage()
{
    reset();
}

// Only the positions and the size are reset; old bytes stay in the buffer but lie outside the
// message.
void InputMessage::reset()
{
    m_headerPos = MAX_HEADER_SIZE;
    m_readPos = MAX_HEADER_SIZE;
    m_messageSize = 0;
}

// Takes at most 65536 - 8 = 65528 bytes; a longer string throws and leaves the message as it was.
void InputMessage::setBuffer(const std::string& buffer)
{
    if (buffer.size() + MAX_HEADER_SIZE > BUFFER_MAXSIZE)
        stdext::throw_exception("InputMessage max buffer size reached");
    std::memcpy(m_buffer + MAX_HEADER_SIZE, buffer.data(), buffer.size());
    m_headerPos = MAX_HEADER_SIZE;
    m_readPos = MAX_HEADER_SIZE;
    m_messageSize = static_cast<int>(buffer.size());
}

std::string InputMessage::getBuffer() const
{
    // The framing sets the size unchecked; never hand out bytes past the buffer.
    const std::size_t size = std::clamp(m_messageSize, 0, BUFFER_MAXSIZE - m_headerPos);
    return std::string(reinterpret_cast<const char*>(m_buffer + m_headerPos), size);
}

void InputMessage::checkRead(int bytes) const
{
    // With the header at 8, the read position at 10 and a size of 4, two bytes pass (2 + 2 = 4)
    // but four throw. The last test is needed because the size may claim more than the buffer
    // holds.
    if (bytes < 0 || getReadSize() + bytes > m_messageSize || m_readPos + bytes > BUFFER_MAXSIZE)
        stdext::throw_exception("InputMessage eof reached");
}

template<typename T> T InputMessage::peekLittle()
{
    checkRead(sizeof(T));
    T value;
    // Copied because the position need not be aligned for T.
    std::memcpy(&value, m_buffer + m_readPos, sizeof(T));
    return boost::endian::little_to_native(value);
}

template<typename T> T InputMessage::getLittle()
{
    const T value = peekLittle<T>();
    m_readPos += sizeof(T);
    return value;
}

uint8 InputMessage::getU8()
{
    return getLittle<uint8>();
}
uint16 InputMessage::getU16()
{
    return getLittle<uint16>();
}
uint32 InputMessage::getU32()
{
    return getLittle<uint32>();
}
uint64 InputMessage::getU64()
{
    return getLittle<uint64>();
}
uint8 InputMessage::peekU8()
{
    return peekLittle<uint8>();
}
uint16 InputMessage::peekU16()
{
    return peekLittle<uint16>();
}
uint32 InputMessage::peekU32()
{
    return peekLittle<uint32>();
}
uint64 InputMessage::peekU64()
{
    return peekLittle<uint64>();
}

double InputMessage::getDouble()
{
    const uint8 precision = getU8();
    // The unsigned subtraction removes an offset that lets negative values travel: precision 2 and
    // 0x80000095 give 150, hence 1.5.
    const int32 value = static_cast<int32>(getU32() - 0x7FFFFFFF);
    return value / std::pow(10.0, precision);
}

std::string InputMessage::getString()
{
    const uint16 length = getU16();
    // On a throw here the length has already been consumed.
    checkRead(length);
    std::string text(reinterpret_cast<const char*>(m_buffer + m_readPos), length);
    m_readPos += length;
    return text;
}

Point InputMessage::getPoint()
{
    // Separate statements fix the order, x first; constructor arguments could be evaluated in
    // either order.
    const int x = getI16();
    const int y = getI16();
    return Point(x, y);
}

bool InputMessage::decryptRsa(int size)
{
    checkRead(size);
    // A block of another size is not a block of this key: nothing to decipher,
    // and its first byte proves nothing.
    if (size != g_crypt.rsaGetSize())
        return false;
    const bool deciphered = g_crypt.rsaDecrypt(m_buffer + m_readPos, size);
    // getU8 stands first so that the byte is consumed even when deciphering failed.
    return getU8() == 0 && deciphered;
}

void InputMessage::appendBytes(const uint8* bytes, std::size_t size)
{
    if (m_readPos + size > BUFFER_MAXSIZE)
        stdext::throw_exception("InputMessage max buffer size reached");
    // Written at the read position, which stays put, so the next read starts with these bytes.
    std::memcpy(m_buffer + m_readPos, bytes, size);
    m_messageSize += static_cast<int>(size);
}

void InputMessage::setHeaderSize(uint16 size)
{
    VALIDATE(MAX_HEADER_SIZE - size >= 0);
    // A header of 6 bytes starts at 8 - 6 = 2 and ends where the body begins.
    m_headerPos = m_readPos = MAX_HEADER_SIZE - size;
}

bool InputMessage::verifyChecksum()
{
    // Reading the stored sum moves past it, so the sum below covers only what follows.
    const uint32 checksum = getU32();
    const std::size_t available = std::clamp(getUnreadSize(), 0, BUFFER_MAXSIZE - m_readPos);
    return stdext::adler32(m_buffer + m_readPos, available) == checksum;
}

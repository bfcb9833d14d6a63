#include "outputmessage.h"

#include <framework/stdext/assert.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>
#include <framework/stdext/math.h>
#include <framework/util/crypt.h>

#include <boost/endian/conversion.hpp>

#include <algorithm>
#include <cstring>

OutputMessage::OutputMessage()
{
    reset();
}

void OutputMessage::reset()
{
    m_headerPos = MAX_HEADER_SIZE;
    m_writePos = MAX_HEADER_SIZE;
    m_messageSize = 0;
}

std::size_t OutputMessage::getFramedSize() const
{
    return std::clamp(m_messageSize, 0, BUFFER_MAXSIZE - m_headerPos);
}

std::string OutputMessage::getBuffer() const
{
    return std::string(reinterpret_cast<const char*>(m_buffer + m_headerPos), getFramedSize());
}

void OutputMessage::checkWrite(std::size_t bytes) const
{
    if (m_writePos + bytes > BUFFER_MAXSIZE)
        stdext::throw_exception("OutputMessage max buffer size reached");
}

void OutputMessage::addBytes(const uint8* bytes, std::size_t size)
{
    checkWrite(size);
    std::memcpy(m_buffer + m_writePos, bytes, size);
    m_writePos += static_cast<int>(size);
    m_messageSize += static_cast<int>(size);
}

template<typename T> void OutputMessage::addLittle(T value)
{
    const T little = boost::endian::native_to_little(value);
    addBytes(reinterpret_cast<const uint8*>(&little), sizeof(T));
}

void OutputMessage::addU8(uint8 value)
{
    addLittle(value);
}
void OutputMessage::addU16(uint16 value)
{
    addLittle(value);
}
void OutputMessage::addU32(uint32 value)
{
    addLittle(value);
}
void OutputMessage::addU64(uint64 value)
{
    addLittle(value);
}

void OutputMessage::addString(const std::string& text)
{
    if (text.size() > MAX_STRING_LENGTH)
        stdext::throw_exception(stdext::format("string length > %d", static_cast<int>(MAX_STRING_LENGTH)));
    checkWrite(text.size() + 2);
    addU16(static_cast<uint16>(text.size()));
    addBytes(reinterpret_cast<const uint8*>(text.data()), text.size());
}

void OutputMessage::addPaddingBytes(int bytes, uint8 byte)
{
    if (bytes <= 0)
        return;
    checkWrite(bytes);
    std::memset(m_buffer + m_writePos, byte, bytes);
    m_writePos += bytes;
    m_messageSize += bytes;
}

void OutputMessage::encryptRsa()
{
    const int size = g_crypt.rsaGetSize();
    // The write position may have been set from outside; the block must lie
    // inside the buffer as well as inside the message.
    if (m_messageSize < size || m_writePos < size)
        stdext::throw_exception("insufficient bytes in buffer to encrypt");
    if (!g_crypt.rsaEncrypt(m_buffer + m_writePos - size, size))
        stdext::throw_exception("rsa encryption failed");
}

void OutputMessage::prependChecksum()
{
    const uint32 checksum = stdext::adler32(m_buffer + m_headerPos, getFramedSize());
    VALIDATE(m_headerPos - 4 >= 0);
    m_headerPos -= 4;
    boost::endian::store_little_u32(m_buffer + m_headerPos, checksum);
    m_messageSize += 4;
}

void OutputMessage::prependMessageSize()
{
    VALIDATE(m_headerPos - 2 >= 0);
    m_headerPos -= 2;
    boost::endian::store_little_u16(m_buffer + m_headerPos, static_cast<uint16>(m_messageSize));
    m_messageSize += 2;
}

#include "filestream.h"
#include "binarytree.h"
#include "bytereader.h"

#include <framework/core/logger.h>
#include <framework/stdext/endian.h>
#include <framework/stdext/format.h>

#include <physfs.h>

#include <cstring>
#include <limits>

namespace {

// The text of PhysFS's last error. A short read sets no error of its own,
// which would read as "no error" in the message.
std::string physfsErrorText()
{
    PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
    if (code == PHYSFS_ERR_OK)
        code = PHYSFS_ERR_PAST_EOF;
    const char* text = PHYSFS_getErrorByCode(code);
    return text ? text : "";
}

} // namespace

FileStream::FileStream(std::string name, PHYSFS_File* handle, bool writeable)
    : m_name(std::move(name)), m_fileHandle(handle), m_writeable(writeable)
{
}

FileStream::FileStream(std::string name, const std::string& bytes) : m_name(std::move(name)), m_caching(true)
{
    if (bytes.size() > std::numeric_limits<uint32>::max())
        throwError("file is too big");
    m_data.append(reinterpret_cast<const uint8*>(bytes.data()), bytes.size());
}

FileStream::~FileStream()
{
    try {
        closeHandle();
    } catch (const std::exception& e) {
        g_logger.error(e.what());
    }
}

void FileStream::throwError(const std::string& message, bool withPhysfsError) const
{
    std::string text = stdext::format("in file '%s': %s", m_name, message);
    if (withPhysfsError)
        text += ": " + physfsErrorText();
    stdext::throw_exception(text);
}

PHYSFS_File* FileStream::handleFor(const char* operation) const
{
    // Without this a closed direct stream would hand PhysFS a null handle, or
    // take writes that never reach the file.
    if (!m_fileHandle)
        throwError(std::string(operation) + ": file is closed");
    return m_fileHandle;
}

void FileStream::closeHandle()
{
    if (!m_fileHandle)
        return;
    // PhysFS closes every open handle itself when it shuts down.
    PHYSFS_File* handle = std::exchange(m_fileHandle, nullptr);
    if (PHYSFS_isInit() && PHYSFS_close(handle) == 0)
        throwError("close failed", true);
}

void FileStream::cache()
{
    m_caching = true;
    if (m_writeable || !m_fileHandle)
        return;

    const PHYSFS_sint64 pos = PHYSFS_tell(m_fileHandle);
    const PHYSFS_sint64 length = PHYSFS_fileLength(m_fileHandle);
    // A length the file system cannot tell, or one no position can reach,
    // must not become a silently shortened buffer.
    if (pos < 0 || length < 0 || length > std::numeric_limits<uint32>::max())
        throwError("unable to read file data", true);
    if (PHYSFS_seek(m_fileHandle, 0) == 0)
        throwError("unable to read file data", true);
    m_data.grow(static_cast<std::size_t>(length));
    if (PHYSFS_readBytes(m_fileHandle, m_data.data(), static_cast<PHYSFS_uint64>(length)) != length)
        throwError("unable to read file data", true);
    m_pos = static_cast<uint32>(std::min(pos, length));
    closeHandle();
}

void FileStream::close()
{
    closeHandle();
    m_data = DataBuffer<uint8>(0);
    m_pos = 0;
}

void FileStream::flush()
{
    if (!m_writeable)
        throwError("filestream is not writeable");
    if (!m_fileHandle)
        return;
    if (m_caching) {
        if (PHYSFS_seek(m_fileHandle, 0) == 0)
            throwError("flush seek failed", true);
        if (PHYSFS_writeBytes(m_fileHandle, m_data.data(), m_data.size()) != static_cast<PHYSFS_sint64>(m_data.size()))
            throwError("flush write failed", true);
    }
    if (PHYSFS_flush(m_fileHandle) == 0)
        throwError("flush failed", true);
}

uint32 FileStream::read(void* buffer, uint32 size, uint32 nmemb)
{
    if (size == 0 || nmemb == 0)
        return 0;
    if (m_caching) {
        const uint64 left = m_data.size() - m_pos;
        const uint32 count = static_cast<uint32>(std::min<uint64>(nmemb, left / size));
        const uint32 bytes = count * size;
        if (bytes)
            std::memcpy(buffer, m_data.data() + m_pos, bytes);
        m_pos += bytes;
        return count;
    }
    // Read like fread: whole elements count, a partial last one does not.
    const uint64 wanted = static_cast<uint64>(size) * nmemb;
    const PHYSFS_sint64 got = PHYSFS_readBytes(handleFor("read failed"), buffer, wanted);
    if (got < 0)
        throwError("read failed", true);
    return static_cast<uint32>(static_cast<uint64>(got) / size);
}

uint8* FileStream::reserveAt(uint32 size)
{
    const uint64 end = static_cast<uint64>(m_pos) + size;
    if (end > std::numeric_limits<uint32>::max())
        throwError("write failed: file is too big");
    if (end > m_data.size())
        m_data.grow(static_cast<std::size_t>(end));
    uint8* at = m_data.data() + m_pos;
    m_pos = static_cast<uint32>(end);
    return at;
}

void FileStream::writeHandle(const void* data, uint32 size)
{
    if (PHYSFS_writeBytes(handleFor("write failed"), data, size) != static_cast<PHYSFS_sint64>(size))
        throwError("write failed", true);
}

void FileStream::readHandle(void* buffer, uint32 size, const char* operation)
{
    if (PHYSFS_readBytes(handleFor(operation), buffer, size) != static_cast<PHYSFS_sint64>(size))
        throwError(operation, true);
}

void FileStream::write(const void* data, uint32 size)
{
    if (size == 0)
        return;
    if (m_caching)
        std::memcpy(reserveAt(size), data, size);
    else
        writeHandle(data, size);
}

void FileStream::seek(uint32 pos)
{
    if (m_caching) {
        if (pos > m_data.size())
            throwError("seek failed");
        m_pos = pos;
    } else if (PHYSFS_seek(handleFor("seek failed"), pos) == 0) {
        throwError("seek failed", true);
    }
}

uint32 FileStream::tell()
{
    if (m_caching)
        return m_pos;
    const PHYSFS_sint64 pos = PHYSFS_tell(handleFor("tell failed"));
    if (pos < 0)
        throwError("tell failed", true);
    return static_cast<uint32>(pos);
}

uint32 FileStream::size()
{
    if (m_caching)
        return static_cast<uint32>(m_data.size());
    const PHYSFS_sint64 length = PHYSFS_fileLength(handleFor("size failed"));
    if (length < 0)
        throwError("size failed", true);
    return static_cast<uint32>(length);
}

std::string FileStream::getData() const
{
    return std::string(reinterpret_cast<const char*>(m_data.data()), m_data.size());
}

const uint8* FileStream::takeCached(uint32 size)
{
    // m_pos never passes the size, so the difference cannot wrap.
    if (m_data.size() - m_pos < size)
        throwError("read failed");
    const uint8* at = m_data.data() + m_pos;
    m_pos += size;
    return at;
}

uint8 FileStream::readU8()
{
    uint8 byte;
    return *takeBytes(&byte, 1);
}

const uint8* FileStream::takeBytes(uint8* buffer, uint32 size)
{
    if (m_caching)
        return takeCached(size);
    readHandle(buffer, size, "read failed");
    return buffer;
}

uint16 FileStream::readU16()
{
    uint8 bytes[2];
    return stdext::readLE16(takeBytes(bytes, 2));
}

uint32 FileStream::readU32()
{
    uint8 bytes[4];
    return stdext::readLE32(takeBytes(bytes, 4));
}

std::string FileStream::getString()
{
    // A cached writeable stream keeps its handle for flush, but its content
    // is the buffer, so the mode decides where the bytes come from.
    if (m_caching) {
        std::string text;
        ByteReader::readStream(*this, [&](ByteReader& reader) { text = reader.getString(); });
        return text;
    }
    const uint16 length = getU16();
    if (length == 0)
        return {};
    if (length > MaxStringLength)
        throwError("read failed because string is too big");
    std::string text(length, '\0');
    readHandle(text.data(), length, "read failed");
    return text;
}

BinaryTreePtr FileStream::getBinaryTree()
{
    const uint8 byte = getU8();
    if (byte != BinaryTree::NodeStart)
        stdext::throw_exception(stdext::format("failed to read node start (getBinaryTree): %d", byte));
    return BinaryTreePtr(new BinaryTree(FileStreamPtr(this)));
}

void FileStream::addU8(uint8 v)
{
    if (m_caching)
        *reserveAt(1) = v;
    else
        writeHandle(&v, 1);
}

void FileStream::addU16(uint16 v)
{
    write(stdext::toLE(v).data(), 2);
}

void FileStream::addU32(uint32 v)
{
    write(stdext::toLE(v).data(), 4);
}

void FileStream::addString(const std::string& v)
{
    if (v.size() > MaxStringLength)
        throwError("write failed because string is too big");
    addU16(static_cast<uint16>(v.size()));
    write(v.data(), static_cast<uint32>(v.size()));
}

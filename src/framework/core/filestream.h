#pragma once

#include <framework/luaengine/luaobject.h>
#include <framework/stdext/endian.h>
#include <framework/stdext/types.h>
#include <framework/util/databuffer.h>

#include <span>
#include <string>

struct PHYSFS_File;

class FileStream;
class BinaryTree;
typedef stdext::shared_object_ptr<FileStream> FileStreamPtr;
typedef stdext::shared_object_ptr<BinaryTree> BinaryTreePtr;

// A binary stream over one file of the virtual file system or over bytes in
// memory; every number is little-endian. In direct mode each call goes to the
// PhysFS handle; in caching mode the content lives in memory with a position
// of its own, so the many small typed reads of the loaders cost no file
// system call each. Streams over files are made by the resource manager.
//
// Every failure throws stdext::exception "in file '<name>': <what>"; the
// stream is as it was before the failing call (a failed cache leaves the
// part it read). A stream belongs to the thread that uses it.
class FileStream : public LuaObject
{
public:
    // The longest string getString accepts; addString refuses longer ones so
    // that nothing is written that cannot be read back.
    enum { MaxStringLength = 8191 };

    // Direct mode over an open handle, which the stream now owns.
    FileStream(std::string name, PHYSFS_File* handle, bool writeable);
    // Caching mode over a copy of the bytes, not writeable: reading deciphered
    // content, or collecting bytes in memory and taking them with getData.
    FileStream(std::string name, const std::string& bytes);
    // Closes the handle; a failing close is logged, never thrown.
    ~FileStream() override;

    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Moves the content into memory. A read stream reads its whole file and
    // lets the handle go; a writeable one collects its writes until flush.
    void cache();
    // Closes the handle (without flushing) and frees the buffer.
    void close();
    // Writes a cached writeable stream's buffer to its file from the start.
    void flush();

    // At most nmemb whole elements of size bytes; returns how many.
    uint32 read(void* buffer, uint32 size, uint32 nmemb = 1);
    void write(const void* data, uint32 size);
    void seek(uint32 pos);
    uint32 tell();
    uint32 size();
    const std::string& name() const { return m_name; }
    // The buffer's bytes (caching mode).
    std::string getData() const;
    // The same without a copy, for parsers reading from memory (ByteReader).
    std::span<const uint8> cachedBytes() const { return {m_data.data(), m_data.size()}; }

    // The cached reads that fit are inline: loaders make millions of them.
    uint8 getU8()
    {
        if (m_caching && m_data.size() - m_pos >= 1)
            return m_data[m_pos++];
        return readU8();
    }
    int8 getI8() { return static_cast<int8>(getU8()); }
    uint16 getU16()
    {
        if (m_caching && m_data.size() - m_pos >= 2) {
            m_pos += 2;
            return stdext::readLE16(m_data.data() + m_pos - 2);
        }
        return readU16();
    }
    uint32 getU32()
    {
        if (m_caching && m_data.size() - m_pos >= 4) {
            m_pos += 4;
            return stdext::readLE32(m_data.data() + m_pos - 4);
        }
        return readU32();
    }
    int32 getI32() { return static_cast<int32>(getU32()); }
    // A u16 length and that many bytes.
    std::string getString();
    // The node that starts at the current position with its 0xFE.
    BinaryTreePtr getBinaryTree();

    void addU8(uint8 v);
    void addU16(uint16 v);
    void addU32(uint32 v);
    void addString(const std::string& v);

    bool isCaching() const { return m_caching; }
    bool isWriteable() const { return m_writeable; }

private:
    [[noreturn]] void throwError(const std::string& message, bool withPhysfsError = false) const;
    // The handle of a direct-mode operation; a closed stream has none.
    PHYSFS_File* handleFor(const char* operation) const;
    // Room for size more bytes at m_pos in the buffer; returns where they go.
    uint8* reserveAt(uint32 size);
    // Direct mode and the failures of caching mode.
    uint8 readU8();
    uint16 readU16();
    uint32 readU32();
    // The next size bytes of the buffer, or "read failed"; advances past them.
    const uint8* takeCached(uint32 size);
    // The next size bytes from the buffer or, in direct mode, read into buffer.
    const uint8* takeBytes(uint8* buffer, uint32 size);
    void readHandle(void* buffer, uint32 size, const char* operation);
    void writeHandle(const void* data, uint32 size);
    void closeHandle();

    std::string m_name;
    PHYSFS_File* m_fileHandle = nullptr;
    uint32 m_pos = 0;
    bool m_writeable = false;
    bool m_caching = false;
    DataBuffer<uint8> m_data;
};

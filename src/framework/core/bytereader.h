#pragma once

#include "filestream.h"

#include <framework/stdext/endian.h>
#include <framework/stdext/types.h>

#include <cstddef>
#include <span>
#include <string>

// Little-endian reads over bytes in memory, for parsers of whole files that
// make millions of small reads: the position stays in the reader (in a
// register, where a stream's member must be reloaded after every store), and
// each read checks only the bytes left. Failures throw what a FileStream
// throws, "in file '<name>': read failed", and leave the position where it
// was. The bytes and the name must outlive the reader.
class ByteReader
{
public:
    ByteReader(const std::string& name, const uint8* data, std::size_t size) : m_name(name), m_data(data), m_size(size)
    {
    }
    ByteReader(const std::string& name, const std::string& bytes)
        : ByteReader(name, reinterpret_cast<const uint8*>(bytes.data()), bytes.size())
    {
    }
    // The reader keeps references: neither may be a temporary.
    ByteReader(std::string&& name, const uint8* data, std::size_t size) = delete;
    ByteReader(const std::string& name, std::string&& bytes) = delete;
    ByteReader(std::string&& name, const std::string& bytes) = delete;

    // Reads the stream's content from its position with read, then moves the
    // stream past what was read, whether read returns or throws. A stream
    // reading its file directly is cached first.
    template<typename F> static void readStream(FileStream& fin, F&& read)
    {
        if (!fin.isCaching())
            fin.cache();
        const uint32 start = fin.tell();
        const std::span<const uint8> bytes = fin.cachedBytes();
        ByteReader reader(fin.name(), bytes.data(), bytes.size());
        reader.m_pos = start;
        try {
            read(reader);
        } catch (...) {
            fin.seek(static_cast<uint32>(reader.m_pos));
            throw;
        }
        fin.seek(static_cast<uint32>(reader.m_pos));
    }

    std::size_t tell() const { return m_pos; }
    std::size_t left() const { return m_size - m_pos; }
    const std::string& name() const { return m_name; }

    // The next size bytes; the reader moves past them.
    const uint8* take(std::size_t size)
    {
        if (left() < size) [[unlikely]]
            fail("read failed");
        const uint8* at = m_data + m_pos;
        m_pos += size;
        return at;
    }
    uint8 getU8() { return *take(1); }
    int8 getI8() { return static_cast<int8>(getU8()); }
    uint16 getU16() { return stdext::readLE16(take(2)); }
    uint32 getU32() { return stdext::readLE32(take(4)); }
    int32 getI32() { return static_cast<int32>(getU32()); }
    // A u16 length and that many bytes, at most FileStream::MaxStringLength.
    std::string getString();

    [[noreturn]] void fail(const char* message) const;

private:
    const std::string& m_name;
    const uint8* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

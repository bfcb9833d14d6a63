#include "bytereader.h"

#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

std::string ByteReader::getString()
{
    // Nothing moves until the whole string is known to be there.
    const std::size_t start = m_pos;
    const uint16 length = getU16();
    if (length > FileStream::MaxStringLength) {
        m_pos = start;
        fail("read failed because string is too big");
    }
    if (left() < length) {
        m_pos = start;
        fail("read failed");
    }
    return std::string(reinterpret_cast<const char*>(take(length)), length);
}

void ByteReader::fail(const char* message) const
{
    stdext::throw_exception(stdext::format("in file '%s': %s", m_name, message));
}

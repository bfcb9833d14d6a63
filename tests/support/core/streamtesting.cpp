/*
 * Wraps bytes in memory as a named file stream.
 */
#include "support/core/streamtesting.h"

FileStreamPtr memoryStream(const std::string& bytes)
{
    return FileStreamPtr(new FileStream("mem.bin", bytes));
}

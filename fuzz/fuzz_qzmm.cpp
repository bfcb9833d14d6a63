// Reads arbitrary bytes as the deciphered content of a minimap cache file:
// no crash, no read past the bytes, only the reader's exceptions. Whatever was read saves to a file that reads back
// whole and saves again to the same length.
#include "fuzzcheck.h"
#include "fuzzresources.h"

#include <client/minimap.h>
#include <framework/core/filestream.h>
#include <framework/stdext/exception.h>

#include <cstdint>
#include <string>

namespace {

bool read(Minimap& minimap, const std::string& bytes)
{
    const FileStreamPtr fin(new FileStream("fuzz.kox", bytes));
    try {
        return minimap.readQzmm(fin);
    } catch (const stdext::exception&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzresources::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Minimap minimap;
    read(minimap, std::string(reinterpret_cast<const char*>(data), size));

    const std::string saved = minimap.writeQzmm(minimap.isFull());
    Minimap again;
    check(read(again, saved), "a saved minimap reads back");
    check(again.isFull() == minimap.isFull(), "the full word reads back");
    check(again.writeQzmm(again.isFull()).size() == saved.size(), "every block reads back");
    fuzzresources::endInput();
    return 0;
}

// Reads arbitrary bytes as a QZB item list, the first byte choosing the client
// version (even: 900, odd: 1090, so both bands of mapped server ids are
// reached): no crash, hang, read past the bytes or table beyond 16-bit ids,
// only the readers' exceptions. Whatever was read sits at its own ids and the
// shared null type stays untouched.
#include "fuzzcheck.h"

#include <client/itemtype.h>
#include <client/itemtypefiles.h>
#include <framework/core/filestream.h>
#include <framework/stdext/exception.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int clientVersion = (data[0] & 1) ? 1090 : 900;
    const FileStreamPtr fin(new FileStream("fuzz.qzb", std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));
    ItemTypeTables tables;
    tables.nullType = ItemTypePtr(new ItemType);
    tables.byServerId.assign(1, tables.nullType);
    try {
        readQzb(fin, clientVersion, tables);
    } catch (const stdext::exception&) {
    }
    check(tables.byServerId.size() <= ItemTypeTables::MaxSlots, "server-id table size");
    check(tables.byClientId.size() <= ItemTypeTables::MaxSlots, "client-id table size");
    for (std::size_t id = 0; id < tables.byServerId.size(); ++id) {
        const ItemTypePtr& type = tables.byServerId[id];
        check(type != nullptr, "no empty server-id slots");
        check(type == tables.nullType || type->getServerId() == id, "a type sits at its server id");
    }
    for (std::size_t id = 0; id < tables.byClientId.size(); ++id) {
        const ItemTypePtr& type = tables.byClientId[id];
        check(type != nullptr, "no empty client-id slots");
        check(type == tables.nullType || (!type->isNull() && type->getClientId() == id),
              "a type sits at its client id");
    }
    const ItemType& null = *tables.nullType;
    check(null.isNull() && null.getServerId() == 0 && null.getClientId() == 0 && null.getName().empty() &&
              null.getCategory() == ItemCategoryInvalid,
          "the null type stays null");
    return 0;
}

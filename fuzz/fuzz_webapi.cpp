// Feeds arbitrary bytes to the readers of the sign-in service's replies, as
// they come from a server we do not control: no crash, no unbounded growth,
// and whatever was read fits what the body could hold. The first byte picks
// the reply (sign-in, session, characters), the rest is its body, cut at the
// size a transfer is allowed.

#include "fuzzcheck.h"

#include <framework/net/webapi.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (body.size() > WebApi::MaxResponseBodySize)
        body.resize(WebApi::MaxResponseBodySize);

    WebApi api("login", "password");
    switch (data[0] % 3) {
    case 0:
        api.readAuthReply(body);
        break;
    case 1:
        api.readSessionReply(body);
        break;
    case 2:
        api.readCharactersReply(body);
        break;
    }
    const WebLoginResult result = api.result();
    // Every entry of a list is at least "{}" and a separator.
    check(result.characters.size() <= body.size() / 2, "characters beyond what the body holds");
    check(result.proxies.size() <= body.size() / 2, "proxies beyond what the body holds");
    check(result.errorMessage.size() <= body.size(), "message longer than the body");
    check(result.warningReason.size() <= body.size(), "warning reason longer than the body");
    for (const auto& [id, name, server] : result.characters)
        check(name.size() + server.size() <= body.size(), "character text longer than the body");
    return 0;
}

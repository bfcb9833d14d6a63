#include "benchclient.h"

#include <client/game.h>
#include <client/clientbindings.h>
#include <client/spritemanager.h>
#include <client/thingtypemanager.h>
#include <framework/core/resourcemanager.h>
#include <framework/luaengine/luainterface.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace benchclient {

const std::string Key(32, '\x5A');
const std::string Iv(16, '\x33');

namespace {

struct Directory
{
    Directory()
    {
        char pattern[] = "/tmp/kestrune-bench-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Directory() { std::filesystem::remove_all(path); }

    std::string path;
};

std::string encipher(const std::string& plain)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string out(plain.size() + 16, '\0');
    int n = 0, tail = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(Key.data()),
                       reinterpret_cast<const unsigned char*>(Iv.data()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n + tail);
    return out;
}

} // namespace

const std::string& dir()
{
    static Directory directory;
    return directory.path;
}

void writeThingFile(const std::string& path, const std::string& plain)
{
    std::ofstream(dir() + path, std::ios::binary) << encipher(plain);
}

Session::Session(const appearance::Layout& layout)
{
    g_lua.init();
    registerClientBindings();
    g_resources.init(nullptr);
    // The resource manager keeps its machines across terminate.
    static const bool machineAdded = (g_resources.addMachine(Key, Iv, Machine::ThingFiles), true);
    (void)machineAdded;
    g_resources.addSearchPath(dir());
    g_game.setClientVersion(layout.version);
    g_game.setFeature(Dvk::GameSpritesU32, layout.u32Sprites);
    g_game.setFeature(Dvk::GameSpritesAlphaChannel, layout.alpha);
    g_game.setFeature(Dvk::GameItemAnimations, layout.animations);
    g_game.setFeature(Dvk::GameCreatureFrameGroups, layout.groups);
    g_things.init();
}

Session::~Session()
{
    g_sprites.unload();
    g_things.terminate();
    g_resources.terminate();
    g_lua.terminate();
}

} // namespace benchclient

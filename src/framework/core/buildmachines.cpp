#include "buildsettings.h"
#include "resourcemanager.h"

#include <algorithm>

// Generated in the build directory from the build's key-material file.
#include <buildkeymaterial.h>

namespace {

std::string storedBytes(const unsigned char* bytes, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

} // namespace

uint8 ResourceManager::messageTransform()
{
    return buildkeymaterial::messageXor;
}

void ResourceManager::addBuildMachines()
{
    using namespace buildkeymaterial;
    static_assert(sizeof(key) == Machine::KeySize && sizeof(iv) == Machine::IvSize && sizeof(message) == 64);
    addMachine(Machine::transform(storedBytes(key, sizeof(key)), keyXor),
               Machine::transform(storedBytes(iv, sizeof(iv)), ivXor), Machine::GeneralFiles);
    addMachineFromMsg(storedBytes(message, sizeof(message)));
}

std::array<uint8, LoginClientTokenBytes> buildLoginClientToken()
{
    static_assert(sizeof(buildkeymaterial::loginToken) == LoginClientTokenBytes);
    std::array<uint8, LoginClientTokenBytes> token{};
    std::copy(std::begin(buildkeymaterial::loginToken), std::end(buildkeymaterial::loginToken), token.begin());
    return token;
}

uint32 buildLoginClientId()
{
    constexpr unsigned long long id = KESTRUNE_LOGIN_CLIENT_ID;
    static_assert(id <= 0xFFFFFFFFull, "KESTRUNE_LOGIN_CLIENT_ID must fit in 32 bits");
    return static_cast<uint32>(id);
}

/*
 * Fills the script table g_crypt. Member functions are bound together with the address of the
 * global object, while encrypt and decrypt are lambdas without captures that reach it by name and
 * supply the second argument themselves.
 */
#include "bindings.h"

#include <framework/luaengine/luabindings.h>
#include <framework/util/crypt.h>

// A script calling encrypt(text, false) has its second argument dropped before the lambda runs.
// Both lambdas must pass the same flag.
void registerCryptBindings()
{
    // Scripts always bind protected texts to the machine identifier; they
    // cannot pass the flag.
    LuaSingleton("g_crypt", &g_crypt)
        .function("genUUID", &Crypt::genUUID)
        .function("setMachineUUID", &Crypt::setMachineUUID)
        .function("getMachineUUID", &Crypt::getMachineUUID)
        .function("encrypt", [](const std::string& text) { return g_crypt.encrypt(text, true); })
        .function("decrypt", [](const std::string& text) { return g_crypt.decrypt(text, true); })
        .function("sha1Encode", &Crypt::sha1Encode)
        .function("md5Encode", &Crypt::md5Encode)
        .function("rsaGenerateKey", &Crypt::rsaGenerateKey)
        .function("rsaSetPublicKey", &Crypt::rsaSetPublicKey)
        .function("rsaSetPrivateKey", &Crypt::rsaSetPrivateKey)
        .function("rsaCheckKey", &Crypt::rsaCheckKey)
        .function("rsaGetSize", &Crypt::rsaGetSize)
        .function("inflateString", &Crypt::inflateString)
        .function("deflateString", &Crypt::deflateString);
}

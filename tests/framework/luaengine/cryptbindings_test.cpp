#include "support/luaengine/luatest.h"

#include <framework/luaengine/bindings/bindings.h>
#include <framework/util/crypt.h>

namespace {

class CryptBindingsTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerCryptBindings();
        g_crypt.setMachineKeyFactsSource([] { return MachineKeyFacts{"bryx", "cpu", "Linux x86_64", "/home/u/"}; });
    }
    void TearDown() override
    {
        g_crypt.setMachineKeyFactsSource({});
        LuaTest::TearDown();
    }
};

} // namespace

TEST_F(CryptBindingsTest, ScriptsReachEveryOperation)
{
    EXPECT_TRUE(
        holdsExactly("g_crypt", {"genUUID", "setMachineUUID", "getMachineUUID", "encrypt", "decrypt", "sha1Encode",
                                 "md5Encode", "rsaGenerateKey", "rsaSetPublicKey", "rsaSetPrivateKey", "rsaCheckKey",
                                 "rsaGetSize", "inflateString", "deflateString"}));
    run(R"(
        assert(#g_crypt.genUUID() == 36)
        local machine = g_crypt.getMachineUUID()
        assert(g_crypt.setMachineUUID(machine) and g_crypt.getMachineUUID() == machine)
        assert(not g_crypt.setMachineUUID(''))

        assert(g_crypt.md5Encode('abc', false) == '900150983cd24fb0d6963f7d28e17f72')
        assert(g_crypt.sha1Encode('abc', true) == 'A9993E364706816ABA3E25717850C26C9CD0D89D')
        -- raw deflate of "hello", as base64
        assert(g_crypt.inflateString('y0jNyckHAA==') == 'hello')
        assert(#g_crypt.deflateString('hello', 9) > 0)
        -- the process's key is left as it is for the protocol tests
        assert(type(g_crypt.rsaGetSize()) == 'number')
    )");
}

TEST_F(CryptBindingsTest, ProtectedTextsAlwaysUseTheMachineIdentifier)
{
    // Until one is made, the machine identifier is the nil UUID, which the
    // protection without it uses too.
    g_crypt.getMachineUUID();
    run(R"(
        local protected = g_crypt.encrypt('account')
        assert(g_crypt.decrypt(protected) == 'account')
        -- A second argument cannot turn the machine identifier off.
        assert(g_crypt.encrypt('account', false) == protected)
        assert(g_crypt.decrypt(protected, false) == 'account')
    )");
    EXPECT_EQ(g_crypt.decrypt(eval<std::string>("g_crypt.encrypt('account')"), true), "account");
    EXPECT_EQ(g_crypt.decrypt(eval<std::string>("g_crypt.encrypt('account')"), false), "");
}

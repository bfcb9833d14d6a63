// The key object is read through OpenSSL's 1.1 interface, as the program does.
#define OPENSSL_API_COMPAT 10101

#include <framework/util/crypt.h>

#include <gtest/gtest.h>
#include <support/capture.h>
#include <support/loglines.h>
#include <support/tempdir.h>

#include <openssl/bn.h>
#include <openssl/rsa.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct BignumFree
{
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
typedef std::unique_ptr<BIGNUM, BignumFree> Bignum;

// BN_hex2bn allocates the number because bn starts as null, and the returned Bignum owns it. Text
// without any hex digit fails the check and leaves bn null, which decimal then prints as "(none)".
Bignum fromHex(const std::string& hex)
{
    BIGNUM* bn = nullptr;
    EXPECT_GT(BN_hex2bn(&bn, hex.c_str()), 0) << hex;
    return Bignum(bn);
}

std::string decimal(const BIGNUM* bn)
{
    if (!bn)
        return "(none)";
    // OpenSSL allocates this text, so it is copied into a string and given back with OPENSSL_free,
    // not with free or delete.
    char* text = BN_bn2dec(bn);
    std::string result = text;
    OPENSSL_free(text);
    return result;
}

std::string decimalOfHex(const std::string& hex)
{
    return decimal(fromHex(hex).get());
}

// A key made by `openssl genrsa`, with the values `openssl rsa -text` prints
// for it, by name ("modulus", "prime1", ...), in hexadecimal.
class OpenSslKey
{
public:
    // Generates the key into the temporary directory, then parses the text dump line by line.
    // Unindented lines are headings that set name; indented lines carry hex bytes that belong to
    // the last heading. Needs the openssl command on the machine.
    explicit OpenSslKey(int bits)
    {
        commandOutput("openssl genrsa -out '" + pemFile() + "' " + std::to_string(bits) + " 2>/dev/null");
        std::istringstream text(commandOutput("openssl rsa -in '" + pemFile() + "' -text -noout"));
        std::string name;
        for (std::string line; std::getline(text, line);) {
            if (line.empty())
                continue;
            if (line[0] == ' ') {
                // A long value is spread over several lines, so digits are appended and the colons
                // dropped: "00:c1:" adds "00c1". The leading zero byte does not change the number.
                for (char c : line)
                    if (std::isxdigit(static_cast<unsigned char>(c)))
                        m_values[name] += c;
                continue;
            }
            const std::size_t colon = line.find(':');
            name = line.substr(0, colon);
            // "publicExponent: 65537 (0x10001)"
            const std::size_t hex = line.find("(0x");
            // Small values stand on the heading line itself. In the example "(0x" is at 22 and ")"
            // at 30, so 30 - 22 - 3 = 5 digits are taken from 25 on: "10001".
            if (hex != std::string::npos)
                m_values[name] = line.substr(hex + 3, line.find(')', hex) - hex - 3);
        }
    }

    // Throws std::out_of_range for a name the dump did not contain, so a missing value ends the
    // test instead of passing as an empty one.
    std::string hex(const std::string& name) const { return m_values.at(name); }
    std::string dec(const std::string& name) const { return decimalOfHex(hex(name)); }
    std::string pemFile() const { return m_dir.file("key.pem"); }

    // The raw RSA operation of the openssl tool over a block, in hex.
    std::string tool(const std::string& block, bool encrypt) const
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool opens it.
        std::ofstream(m_dir.path() / "block", std::ios::binary) << block;
        const std::string operation = encrypt ? "-encrypt -pubin -inkey '" + m_dir.file("public.pem") + "'"
                                              : "-decrypt -inkey '" + pemFile() + "'";
        // The public key file is derived from the private one first, because the command below
        // reads it.
        if (encrypt)
            commandOutput("openssl rsa -in '" + pemFile() + "' -pubout -out '" + m_dir.file("public.pem") +
                          "' 2>/dev/null");
        // Without padding, input and output are both whole blocks of the modulus size. The result
        // is the tool's output as raw bytes, including the leading zero byte.
        return commandOutput("openssl pkeyutl " + operation + " -pkeyopt rsa_padding_mode:none -in '" +
                             m_dir.file("block") + "'");
    }

private:
    TempDir m_dir;
    std::map<std::string, std::string> m_values;
};

// Crypt takes its numbers as decimal text, hence dec. The two CRT exponents and the coefficient
// are not handed over, so Crypt has to work them out.
void setKey(Crypt& crypt, const OpenSslKey& key)
{
    crypt.rsaSetPublicKey(key.dec("modulus"), key.dec("publicExponent"));
    crypt.rsaSetPrivateKey(key.dec("prime1"), key.dec("prime2"), key.dec("privateExponent"));
}

// A block below the modulus: its first byte is 0, as the login packets pad it.
std::string block(int size, char fill)
{
    std::string bytes(static_cast<std::size_t>(size), fill);
    // Needs a size of at least 1. The first byte of a full-length modulus is not zero, so a block
    // that starts with 0 is always the smaller number.
    bytes[0] = '\0';
    return bytes;
}

// Works in place: on success the result replaces the input in bytes, so callers keep a copy of
// whatever they want to compare with.
bool apply(Crypt& crypt, std::string& bytes, bool encrypt)
{
    auto* data = reinterpret_cast<uint8*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    return encrypt ? crypt.rsaEncrypt(data, size) : crypt.rsaDecrypt(data, size);
}

} // namespace

TEST(Rsa, CheckedKeyGetsTheCrtValuesOfOpenSsl)
{
    const OpenSslKey key(1024);
    Crypt crypt;
    setKey(crypt, key);
    LogLines log;
    ASSERT_TRUE(crypt.rsaCheckKey());
    EXPECT_TRUE(LogLines::lines().empty());
    EXPECT_EQ(crypt.rsaGetSize(), 128);

    // These pointers will refer to numbers that still belong to the RSA object, so they are not
    // wrapped in Bignum, which would free them a second time.
    const BIGNUM *dmp1 = nullptr, *dmq1 = nullptr, *iqmp = nullptr;
    RSA_get0_crt_params(crypt.getRsaKey(), &dmp1, &dmq1, &iqmp);
    EXPECT_EQ(decimal(dmp1), key.dec("exponent1"));
    EXPECT_EQ(decimal(dmq1), key.dec("exponent2"));
    EXPECT_EQ(decimal(iqmp), key.dec("coefficient"));
    EXPECT_EQ(decimal(RSA_get0_n(crypt.getRsaKey())), key.dec("modulus"));
}

TEST(Rsa, RawOperationsAgreeWithTheTool)
{
    const OpenSslKey key(1024);
    Crypt crypt;
    setKey(crypt, key);
    ASSERT_TRUE(crypt.rsaCheckKey());

    const std::string plain = block(128, 'k');
    std::string sealed = plain;
    ASSERT_TRUE(apply(crypt, sealed, true));
    // Crossing over to the tool in both directions matters: a mistake made alike in encrypting and
    // decrypting would cancel out in a round trip through Crypt alone.
    EXPECT_EQ(key.tool(sealed, false), plain);
    EXPECT_TRUE(apply(crypt, sealed, false));
    EXPECT_EQ(sealed, plain);

    std::string fromTool = key.tool(plain, true);
    ASSERT_TRUE(apply(crypt, fromTool, false));
    EXPECT_EQ(fromTool, plain);

    // Only whole blocks of the modulus size, and only values below the modulus.
    std::string shorter = plain.substr(1);
    EXPECT_FALSE(apply(crypt, shorter, true));
    // 128 bytes of 0xff are the largest 1024-bit number, so no modulus of that size lies above it.
    std::string tooLarge(128, '\xff');
    EXPECT_FALSE(apply(crypt, tooLarge, true));
}

TEST(Rsa, ANewKeyReplacesTheOldOne)
{
    const OpenSslKey first(1024), second(1024);
    Crypt crypt;
    setKey(crypt, first);
    ASSERT_TRUE(crypt.rsaCheckKey());
    std::string bytes = block(128, 'a');
    // Both operations run once with the first key, so that anything OpenSSL caches on first use,
    // such as its Montgomery values, exists before the key is replaced.
    ASSERT_TRUE(apply(crypt, bytes, true));
    ASSERT_TRUE(apply(crypt, bytes, false));

    // Nothing computed for the first key may stay behind.
    setKey(crypt, second);
    LogLines log;
    ASSERT_TRUE(crypt.rsaCheckKey());
    EXPECT_TRUE(LogLines::lines().empty());
    const std::string plain = block(128, 'b');
    std::string sealed = plain;
    ASSERT_TRUE(apply(crypt, sealed, true));
    EXPECT_EQ(second.tool(sealed, false), plain);
    ASSERT_TRUE(apply(crypt, sealed, false));
    EXPECT_EQ(sealed, plain);

    // Public operations with a public key alone (the servers' key).
    Crypt client;
    client.rsaSetPublicKey(second.dec("modulus"), second.dec("publicExponent"));
    std::string fromClient = plain;
    ASSERT_TRUE(apply(client, fromClient, true));
    EXPECT_EQ(second.tool(fromClient, false), plain);
    // A public key alone has no private exponent, so decrypting must report failure.
    EXPECT_FALSE(apply(client, fromClient, false));
}

TEST(Rsa, IncompleteKeys)
{
    const OpenSslKey key(512);
    LogLines log;
    Crypt empty;
    EXPECT_EQ(empty.rsaGetSize(), 0);
    std::string bytes = block(64, 'x');
    EXPECT_FALSE(apply(empty, bytes, true));
    EXPECT_FALSE(apply(empty, bytes, false));
    EXPECT_FALSE(empty.rsaCheckKey());

    Crypt publicOnly;
    publicOnly.rsaSetPublicKey(key.dec("modulus"), key.dec("publicExponent"));
    EXPECT_EQ(publicOnly.rsaGetSize(), 64);
    EXPECT_FALSE(publicOnly.rsaCheckKey());

    // The private values before the public ones are kept until those come.
    Crypt privateFirst;
    privateFirst.rsaSetPrivateKey(key.dec("prime1"), key.dec("prime2"), key.dec("privateExponent"));
    EXPECT_FALSE(privateFirst.rsaCheckKey());
    privateFirst.rsaSetPublicKey(key.dec("modulus"), key.dec("publicExponent"));
    // Copied before the final check, so it holds the three failures of empty, publicOnly and
    // privateFirst. The count also shows that the two refused operations on the empty key log
    // nothing.
    const std::vector<std::string> failures = LogLines::lines();
    EXPECT_TRUE(privateFirst.rsaCheckKey());

    // Each failure names OpenSSL's reason.
    ASSERT_EQ(failures.size(), 3u);
    for (const std::string& line : failures) {
        SCOPED_TRACE(line);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(line.rfind("error: RSA check failed - error:", 0), 0u);
        EXPECT_NE(line.find("value missing"), std::string::npos);
    }

    // A wrong private exponent fails the check.
    Crypt wrong;
    wrong.rsaSetPublicKey(key.dec("modulus"), key.dec("publicExponent"));
    // All parts are present here, but 12345 does not belong to this exponent and these primes, so
    // the check must test how the values relate and not merely that they exist.
    wrong.rsaSetPrivateKey(key.dec("prime1"), key.dec("prime2"), "12345");
    // A new LogLines starts an empty record, which keeps the earlier failures out of the count
    // below.
    LogLines wrongLog;
    EXPECT_FALSE(wrong.rsaCheckKey());
    ASSERT_EQ(LogLines::lines().size(), 1u);
    EXPECT_EQ(LogLines::lines()[0].rfind("error: RSA check failed - error:", 0), 0u);
}

TEST(Rsa, GeneratedKeyIsLoggedAndNotUsed)
{
    Crypt crypt;
    LogLines log;
    crypt.rsaGenerateKey(1024, 65537);
    const std::vector<std::string> lines = LogLines::lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "other: 1024 bits (128 bytes) RSA key generated");
    // Stops the test if the prefix differs, since the code below skips its 11 characters without
    // looking.
    ASSERT_EQ(lines[1].rfind("other: n = ", 0), 0u);
    const Bignum n = [&] {
        BIGNUM* bn = nullptr;
        BN_dec2bn(&bn, lines[1].c_str() + 11);
        return Bignum(bn);
    }();
    // Exactly 1024 bits means that the top bit of the modulus is set; a shorter product would not
    // fill 128 bytes.
    EXPECT_EQ(BN_num_bits(n.get()), 1024);
    EXPECT_EQ(lines[2], "other: e = 65537");
    // The generated key is only logged: the object still has no modulus, so its size stays 0.
    EXPECT_EQ(crypt.rsaGetSize(), 0);

    // Refused exponents end at once instead of searching for primes forever.
    for (int e : {4, 1, 0, -3}) {
        SCOPED_TRACE(e);
        LogLines refused;
        // A usable exponent shares no factor with prime - 1, which is even, so 4 could never fit
        // any odd prime however long the search went on.
        crypt.rsaGenerateKey(512, e);
        EXPECT_EQ(
            LogLines::lines(),
            std::vector<std::string>{"error: RSA key generation failed - bad public exponent " + std::to_string(e)});
    }
    LogLines tooSmall;
    // The exponent is acceptable this time, so the refusal comes from OpenSSL and the line carries
    // its error text instead of the "bad public exponent" message.
    crypt.rsaGenerateKey(16, 65537);
    ASSERT_EQ(LogLines::lines().size(), 1u);
    EXPECT_EQ(LogLines::lines()[0].rfind("error: RSA key generation failed - error:", 0), 0u);
}

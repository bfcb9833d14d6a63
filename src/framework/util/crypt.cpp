// The RSA key object and its raw operations are the interface the login
// blocks are specified against; OpenSSL 3 keeps them, marked as the 1.1 API.
#define OPENSSL_API_COMPAT 10101

#include "crypt.h"
#include "systeminfo.h"

#include <framework/stdext/endian.h>
#include <framework/stdext/format.h>
#include <framework/stdext/logsink.h>
#include <framework/stdext/math.h>

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {
constexpr char s_base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int NotBase64 = -1;

constexpr std::array<int, 256> base64Values()
{
    std::array<int, 256> values{};
    for (int& v : values)
        v = NotBase64;
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(s_base64Alphabet[i])] = i;
    return values;
}
constexpr std::array<int, 256> s_base64Values = base64Values();
} // namespace

std::string Crypt::base64Encode(const std::string& decoded)
{
    std::string encoded;
    encoded.reserve((decoded.size() + 2) / 3 * 4);
    const std::size_t size = decoded.size();
    std::size_t i = 0;
    auto byte = [&decoded](std::size_t at) { return static_cast<unsigned char>(decoded[at]); };
    for (; i + 3 <= size; i += 3) {
        const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        encoded += s_base64Alphabet[group >> 18 & 63];
        encoded += s_base64Alphabet[group >> 12 & 63];
        encoded += s_base64Alphabet[group >> 6 & 63];
        encoded += s_base64Alphabet[group & 63];
    }
    if (const std::size_t rest = size - i; rest > 0) {
        const unsigned group = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0u);
        encoded += s_base64Alphabet[group >> 18 & 63];
        encoded += s_base64Alphabet[group >> 12 & 63];
        encoded += rest == 2 ? s_base64Alphabet[group >> 6 & 63] : '=';
        encoded += '=';
    }
    return encoded;
}

std::string Crypt::base64Decode(const std::string& encoded)
{
    const std::size_t size = encoded.size();
    if (size % 4 != 0) {
        stdext::log_line(Fw::LogError, "Invalid base64 length!");
        return {};
    }

    std::string decoded;
    decoded.reserve(size / 4 * 3);
    // Reported once per text: a long run of foreign characters (the text may
    // come from a file or a server) must not flood the log line by line.
    bool reportedCharacter = false;
    for (std::size_t i = 0; i < size; i += 4) {
        unsigned group = 0;
        std::size_t bytes = 3;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = i + k;
            const char c = encoded[at];
            if (c == '=') {
                if (at == size - 1) {
                    bytes = 2;
                } else if (at == size - 2) {
                    bytes = 1;
                } else {
                    stdext::log_line(Fw::LogError, "Invalid padding in base64!");
                    return {};
                }
                group <<= 6 * (4 - k);
                break;
            }
            int value = s_base64Values[static_cast<unsigned char>(c)];
            if (value == NotBase64) {
                if (!reportedCharacter) {
                    stdext::log_line(Fw::LogError, "Invalid character in base64!");
                    reportedCharacter = true;
                }
                value = 0;
            }
            group = group << 6 | static_cast<unsigned>(value);
        }
        decoded += static_cast<char>(group >> 16 & 0xFF);
        if (bytes >= 2)
            decoded += static_cast<char>(group >> 8 & 0xFF);
        if (bytes == 3)
            decoded += static_cast<char>(group & 0xFF);
        if (bytes < 3)
            break;
    }
    return decoded;
}

namespace {

constexpr int ZlibChunk = 32768;

std::string hexText(const unsigned char* bytes, std::size_t size, bool upperCase)
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string digestText(const std::string& data, const EVP_MD* type, bool upperCase)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, type, nullptr) != 1)
        return {};
    return hexText(digest, size, upperCase);
}

// The output of a finished zlib run, or empty with the failure logged.
std::string zlibOutcome(const char* operation, int result, const z_stream& stream, std::string out)
{
    if (result == Z_STREAM_END)
        return out;
    stdext::log_line(Fw::LogError, stdext::format("Exception during zlib %s: %d, %s", operation, result,
                                                  stream.msg ? stream.msg : ""));
    return {};
}

// The text of the first error OpenSSL queued; the queue is emptied, so the
// next failure reports its own.
std::string openSslError()
{
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof(text));
    ERR_clear_error();
    return text;
}

struct BignumFree
{
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
typedef std::unique_ptr<BIGNUM, BignumFree> Bignum;

struct RsaFree
{
    void operator()(RSA* rsa) const { RSA_free(rsa); }
};
typedef std::unique_ptr<RSA, RsaFree> RsaObject;

BIGNUM* copyOf(const Bignum& bn)
{
    return bn ? BN_dup(bn.get()) : nullptr;
}

} // namespace

// The key's values, kept apart from the OpenSSL object: a key object caches
// Montgomery contexts of its modulus and primes, which a changed value would
// leave stale, so the object is rebuilt from the values after every change.
// This also lets a script set the private values before the public ones.
struct Crypt::RsaKey
{
    Bignum n, e, d, p, q, dmp1, dmq1, iqmp;
    RsaObject object;

    // Parses a decimal text into the value as BN_dec2bn leaves it: a text
    // without leading digits keeps the value it had.
    void set(Bignum& value, const std::string& text)
    {
        BIGNUM* bn = value.release();
        BN_dec2bn(&bn, text.c_str());
        value.reset(bn);
        object.reset();
    }

    RSA* get()
    {
        if (object)
            return object.get();
        object.reset(RSA_new());
        if (!object)
            return nullptr;
        RSA* rsa = object.get();
        // Each setter takes only complete groups of values.
        if (n && e)
            RSA_set0_key(rsa, copyOf(n), copyOf(e), copyOf(d));
        if (p && q)
            RSA_set0_factors(rsa, copyOf(p), copyOf(q));
        if (dmp1 && dmq1 && iqmp)
            RSA_set0_crt_params(rsa, copyOf(dmp1), copyOf(dmq1), copyOf(iqmp));
        return rsa;
    }
};

Crypt::Crypt() : m_rsa(std::make_unique<RsaKey>()) {}

Crypt::~Crypt() = default;

std::string Crypt::uuidToString(const boost::uuids::uuid& uuid)
{
    return boost::uuids::to_string(uuid);
}

std::string Crypt::genUUID()
{
    return uuidToString(boost::uuids::random_generator()());
}

bool Crypt::setMachineUUID(const std::string& protectedText)
{
    if (protectedText.empty())
        return false;
    const std::string bytes = decrypt(protectedText, false);
    if (bytes.size() != m_machineUUID.size())
        return false;
    std::copy(bytes.begin(), bytes.end(), m_machineUUID.begin());
    return true;
}

std::string Crypt::getMachineUUID()
{
    if (m_machineUUID.is_nil())
        m_machineUUID = boost::uuids::random_generator()();
    return encrypt(std::string(m_machineUUID.begin(), m_machineUUID.end()), false);
}

std::string Crypt::xorCrypt(const std::string& data, const std::string& key)
{
    std::string out = data;
    if (key.empty())
        return out;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
    return out;
}

void Crypt::setMachineKeyFactsSource(std::function<MachineKeyFacts()> source)
{
    m_machineKeyFacts = std::move(source);
}

MachineKeyFacts Crypt::machineKeyFacts()
{
    MachineKeyFacts facts;
    facts.cpuName = SystemInfo::readCpuName();
    // The kernel's release changes with every system update; its name and the
    // architecture do not.
    const SystemInfo::Kernel kernel = SystemInfo::readKernel();
    if (!kernel.name.empty())
        facts.osName = kernel.name + " " + kernel.machine;
    facts.userDir = SystemInfo::readHomeDirectory();
    return facts;
}

std::string Crypt::getCryptKey(bool useMachineUUID)
{
    const MachineKeyFacts facts = m_machineKeyFacts ? m_machineKeyFacts() : machineKeyFacts();
    const boost::uuids::uuid space = useMachineUUID ? m_machineUUID : boost::uuids::uuid{};
    const boost::uuids::uuid u =
        boost::uuids::name_generator_sha1(space)(facts.compactName + facts.cpuName + facts.osName + facts.userDir);

    // Boost's hash_combine over the bytes, in 32 bits.
    uint32 h = 0;
    for (const uint8 b : u)
        h ^= b + 0x9e3779b9u + (h << 6) + (h >> 2);
    const auto key = stdext::toLE(h);
    return std::string(key.begin(), key.end());
}

std::string Crypt::encrypt(const std::string& decrypted, bool useMachineUUID)
{
    const auto check =
        stdext::toLE(stdext::adler32(reinterpret_cast<const uint8*>(decrypted.data()), decrypted.size()));
    const std::string block = std::string(check.begin(), check.end()) + decrypted;
    return base64Encode(xorCrypt(block, getCryptKey(useMachineUUID)));
}

std::string Crypt::decrypt(const std::string& encrypted, bool useMachineUUID)
{
    const std::string block = xorCrypt(base64Decode(encrypted), getCryptKey(useMachineUUID));
    if (block.size() < 4)
        return {};
    const auto* bytes = reinterpret_cast<const uint8*>(block.data());
    if (stdext::readLE32(bytes) != stdext::adler32(bytes + 4, block.size() - 4))
        return {};
    return block.substr(4);
}

std::string Crypt::md5Encode(const std::string& decoded, bool upperCase)
{
    return digestText(decoded, EVP_md5(), upperCase);
}

std::string Crypt::sha1Encode(const std::string& decoded, bool upperCase)
{
    return digestText(decoded, EVP_sha1(), upperCase);
}

std::string Crypt::deflateString(const std::string& data, int level)
{
    z_stream zs{};
    if (deflateInit(&zs, level) != Z_OK) {
        stdext::log_line(Fw::LogError, "deflateInit failed while compressing.");
        return {};
    }
    std::string out;
    std::size_t fed = 0;
    char chunk[ZlibChunk];
    int result;
    do {
        // The input is fed in pieces that zlib's counters can hold.
        if (zs.avail_in == 0 && fed < data.size()) {
            const std::size_t piece = std::min<std::size_t>(data.size() - fed, std::numeric_limits<uInt>::max());
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + fed));
            zs.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof(chunk);
        result = deflate(&zs, fed == data.size() ? Z_FINISH : Z_NO_FLUSH);
        out.append(chunk, sizeof(chunk) - zs.avail_out);
    } while (result == Z_OK);
    out = zlibOutcome("compression", result, zs, std::move(out));
    deflateEnd(&zs);
    return out;
}

std::string Crypt::inflateString(const std::string& base64)
{
    const std::string data = base64Decode(base64);
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
        stdext::log_line(Fw::LogError, "inflateInit failed while decompressing.");
        return {};
    }
    // A base64 text never holds 4 GiB, so one piece fits zlib's counter.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char chunk[ZlibChunk];
    int result;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof(chunk);
        // Z_BUF_ERROR here means the input ended before the stream did: a
        // truncated text is a failure, not a loop waiting for more.
        result = inflate(&zs, Z_NO_FLUSH);
        out.append(chunk, sizeof(chunk) - zs.avail_out);
        if (out.size() > MaxInflatedSize) {
            inflateEnd(&zs);
            stdext::log_line(Fw::LogError, stdext::format("zlib decompression stopped: the data inflates past %d bytes",
                                                          int(MaxInflatedSize)));
            return {};
        }
    } while (result == Z_OK);
    out = zlibOutcome("decompression", result, zs, std::move(out));
    inflateEnd(&zs);
    return out;
}

void Crypt::rsaGenerateKey(int bits, int e)
{
    // An even exponent has no inverse modulo p - 1, and OpenSSL would search
    // for primes forever.
    if (e < 3 || e % 2 == 0) {
        stdext::log_line(Fw::LogError, stdext::format("RSA key generation failed - bad public exponent %d", e));
        return;
    }
    ERR_clear_error();
    RsaObject rsa(RSA_new());
    Bignum exponent(BN_new());
    if (!rsa || !exponent || BN_set_word(exponent.get(), static_cast<BN_ULONG>(e)) != 1 ||
        RSA_generate_key_ex(rsa.get(), bits, exponent.get(), nullptr) != 1) {
        stdext::log_line(Fw::LogError, "RSA key generation failed - " + openSslError());
        return;
    }
    stdext::log_line(Fw::LogInfo, stdext::format("%d bits (%d bytes) RSA key generated", bits, bits / 8));
    for (const auto& [label, value] :
         {std::pair{"n = ", RSA_get0_n(rsa.get())}, std::pair{"e = ", RSA_get0_e(rsa.get())}}) {
        char* text = BN_bn2dec(value);
        stdext::log_line(Fw::LogInfo, std::string(label) + (text ? text : ""));
        OPENSSL_free(text);
    }
}

void Crypt::rsaSetPublicKey(const std::string& n, const std::string& e)
{
    m_rsa->set(m_rsa->n, n);
    m_rsa->set(m_rsa->e, e);
}

void Crypt::rsaSetPrivateKey(const std::string& p, const std::string& q, const std::string& d)
{
    m_rsa->set(m_rsa->p, p);
    m_rsa->set(m_rsa->q, q);
    m_rsa->set(m_rsa->d, d);
    // The CRT values of an earlier key would fail the next check of this one.
    m_rsa->dmp1.reset();
    m_rsa->dmq1.reset();
    m_rsa->iqmp.reset();
}

bool Crypt::rsaCheckKey()
{
    ERR_clear_error();
    RSA* rsa = m_rsa->get();
    if (!rsa || RSA_check_key(rsa) != 1) {
        stdext::log_line(Fw::LogError, "RSA check failed - " + openSslError());
        return false;
    }
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
    Bignum p1(BN_new()), q1(BN_new()), dmp1(BN_new()), dmq1(BN_new());
    if (!ctx || !p1 || !q1 || !dmp1 || !dmq1 || !BN_sub(p1.get(), m_rsa->p.get(), BN_value_one()) ||
        !BN_sub(q1.get(), m_rsa->q.get(), BN_value_one()) || !BN_mod(dmp1.get(), m_rsa->d.get(), p1.get(), ctx.get()) ||
        !BN_mod(dmq1.get(), m_rsa->d.get(), q1.get(), ctx.get())) {
        stdext::log_line(Fw::LogError, "RSA check failed - " + openSslError());
        return false;
    }
    Bignum iqmp(BN_mod_inverse(nullptr, m_rsa->q.get(), m_rsa->p.get(), ctx.get()));
    if (!iqmp) {
        stdext::log_line(Fw::LogError, "RSA check failed - " + openSslError());
        return false;
    }
    m_rsa->dmp1 = std::move(dmp1);
    m_rsa->dmq1 = std::move(dmq1);
    m_rsa->iqmp = std::move(iqmp);
    m_rsa->object.reset();
    return true;
}

int Crypt::rsaGetSize()
{
    return m_rsa->n ? BN_num_bytes(m_rsa->n.get()) : 0;
}

namespace {

typedef int (*RsaOperation)(int, const unsigned char*, unsigned char*, RSA*, int);

// One raw operation over exactly one block, in place; the block stays as it
// was when the operation fails.
bool applyRsa(RsaOperation operation, RSA* rsa, uint8* block, int size)
{
    std::vector<uint8> out(static_cast<std::size_t>(size));
    const bool done = operation(size, block, out.data(), rsa, RSA_NO_PADDING) == size;
    ERR_clear_error();
    if (done)
        std::copy(out.begin(), out.end(), block);
    return done;
}

} // namespace

bool Crypt::rsaEncrypt(uint8* block, int size)
{
    RSA* rsa = m_rsa->get();
    if (!rsa || size <= 0 || size != rsaGetSize() || !m_rsa->e)
        return false;
    return applyRsa(&RSA_public_encrypt, rsa, block, size);
}

bool Crypt::rsaDecrypt(uint8* block, int size)
{
    RSA* rsa = m_rsa->get();
    // OpenSSL reads the private exponent without checking it is there.
    if (!rsa || size <= 0 || size != rsaGetSize() || !m_rsa->e || !m_rsa->d)
        return false;
    return applyRsa(&RSA_private_decrypt, rsa, block, size);
}

const RSA* Crypt::getRsaKey()
{
    return m_rsa->get();
}

Crypt g_crypt;

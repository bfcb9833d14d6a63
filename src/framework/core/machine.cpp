#include "machine.h"

#include <framework/stdext/assert.h>
#include <framework/stdext/exception.h>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace {

struct ContextDeleter
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
typedef std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> CipherContext;

// EVP counts in int; larger inputs go through in pieces, which yields the
// same bytes as one pass.
constexpr std::size_t MaxUpdate = std::size_t(1) << 30;

std::string runCipher(const std::string& in, const std::string& key, const std::string& iv, bool encrypt,
                      const char* failure)
{
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const uint8*>(key.data()),
                                  reinterpret_cast<const uint8*>(iv.data()), encrypt ? 1 : 0) != 1)
        throw stdext::exception(failure);

    std::string out(in.size() + Machine::BlockSize, '\0');
    auto* dst = reinterpret_cast<uint8*>(out.data());
    const auto* src = reinterpret_cast<const uint8*>(in.data());
    std::size_t written = 0;
    for (std::size_t done = 0; done < in.size();) {
        const int chunk = static_cast<int>(std::min(in.size() - done, MaxUpdate));
        int len = 0;
        if (EVP_CipherUpdate(ctx.get(), dst + written, &len, src + done, chunk) != 1)
            throw stdext::exception(failure);
        written += static_cast<std::size_t>(len);
        done += static_cast<std::size_t>(chunk);
    }
    int len = 0;
    if (EVP_CipherFinal_ex(ctx.get(), dst + written, &len) != 1)
        throw stdext::exception(failure);
    out.resize(written + static_cast<std::size_t>(len));
    return out;
}

} // namespace

Machine::Machine(std::string key, std::string iv, int32 type) : m_key(std::move(key)), m_iv(std::move(iv)), m_type(type)
{
    // EVP reads exactly this many bytes of each, whatever the string holds.
    VALIDATE(m_key.size() == KeySize);
    VALIDATE(m_iv.size() == IvSize);
}

std::string Machine::encipher(const std::string& plain) const
{
    return runCipher(plain, m_key, m_iv, true, "unable to encrypt plain text");
}

std::string Machine::decipher(std::string cipher) const
{
    const char* failure = "unable to decrypt cipher text";
    if (cipher.size() > MaxUpdate)
        return runCipher(cipher, m_key, m_iv, false, failure);

    // The plain text is never longer than the cipher text, and EVP may work
    // in place within one update: a large file needs one buffer, not two.
    CipherContext ctx(EVP_CIPHER_CTX_new());
    auto* data = reinterpret_cast<uint8*>(cipher.data());
    int len = 0;
    int last = 0;
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const uint8*>(m_key.data()),
                           reinterpret_cast<const uint8*>(m_iv.data())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), data, &len, data, static_cast<int>(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), data + len, &last) != 1)
        throw stdext::exception(failure);
    cipher.resize(static_cast<std::size_t>(len + last));
    return cipher;
}

Machine::Decipherer::Decipherer(const Machine& machine)
    : m_ctx(EVP_CIPHER_CTX_new()), m_out(new uint8[MaxPiece + BlockSize])
{
    if (!m_ctx ||
        EVP_DecryptInit_ex(m_ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const uint8*>(machine.m_key.data()),
                           reinterpret_cast<const uint8*>(machine.m_iv.data())) != 1) {
        EVP_CIPHER_CTX_free(m_ctx);
        throw stdext::exception("unable to decrypt cipher text");
    }
}

Machine::Decipherer::~Decipherer()
{
    EVP_CIPHER_CTX_free(m_ctx);
}

void Machine::Decipherer::update(const uint8* cipher, std::size_t size, std::string& plain)
{
    VALIDATE(size <= MaxPiece);
    int len = 0;
    if (EVP_DecryptUpdate(m_ctx, m_out.get(), &len, cipher, static_cast<int>(size)) != 1)
        throw stdext::exception("unable to decrypt cipher text");
    plain.append(reinterpret_cast<const char*>(m_out.get()), static_cast<std::size_t>(len));
}

void Machine::Decipherer::finish(std::string& plain)
{
    int len = 0;
    if (EVP_DecryptFinal_ex(m_ctx, m_out.get(), &len) != 1)
        throw stdext::exception("unable to decrypt cipher text");
    plain.append(reinterpret_cast<const char*>(m_out.get()), static_cast<std::size_t>(len));
}

int32 Machine::typeOfFile(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? fileName : fileName.substr(dot + 1);
    return extension == "kspx" || extension == "kdpx" ? ThingFiles : GeneralFiles;
}

std::string Machine::transform(const std::string& bytes, uint8 constant)
{
    std::string out = bytes;
    for (char& c : out)
        c = static_cast<char>(static_cast<uint8>(c) ^ constant);
    return out;
}

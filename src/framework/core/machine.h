#pragma once

#include <framework/stdext/types.h>

#include <memory>
#include <string>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

// One cipher context: AES-256-CBC with a fixed key and IV, serving the files
// of one type. An enciphered file is nothing but the PKCS#7-padded cipher text
// of its whole content: no header and no stored IV, so a content of n bytes
// takes 16 * (n / 16 + 1) bytes.
class Machine
{
public:
    enum { KeySize = 32, IvSize = 16, BlockSize = 16 };

    // Sprite and item-type data files ("kspx", "kdpx") are of type 1, every
    // other file is of type 0.
    enum Type : int32 { GeneralFiles = 0, ThingFiles = 1 };

    // The key must be KeySize bytes and the IV IvSize bytes.
    Machine(std::string key, std::string iv, int32 type);

    // Each call has an EVP context of its own, so machines may be used from
    // several threads. Both throw stdext::exception on failure: "unable to
    // encrypt plain text" and "unable to decrypt cipher text" (a length that
    // is not a multiple of the block size, bad padding, hence also a wrong key).
    std::string encipher(const std::string& plain) const;
    std::string decipher(std::string cipher) const;

    int32 type() const { return m_type; }

    // Deciphers a content that arrives in pieces, as a file is read, giving
    // the same bytes as decipher of the whole. Each piece goes through a
    // buffer of its own that stays in the cache, so the plain text is
    // written once, straight where it is kept.
    class Decipherer
    {
    public:
        static constexpr std::size_t MaxPiece = std::size_t(256) << 10;

        explicit Decipherer(const Machine& machine);
        ~Decipherer();
        Decipherer(const Decipherer&) = delete;
        Decipherer& operator=(const Decipherer&) = delete;

        // At most MaxPiece bytes of cipher text; their plain bytes are appended.
        void update(const uint8* cipher, std::size_t size, std::string& plain);
        // Checks the padding of the last block and appends what it holds.
        // Both throw stdext::exception "unable to decrypt cipher text".
        void finish(std::string& plain);

    private:
        EVP_CIPHER_CTX* m_ctx;
        std::unique_ptr<uint8[]> m_out;
    };

    // The type of the machine that serves a file: chosen from the text after
    // the last "." of the name as given (the whole name when it has no "."),
    // case-sensitively.
    static int32 typeOfFile(const std::string& fileName);

    // The program's transform of key bytes: every byte XORed with one constant.
    static std::string transform(const std::string& bytes, uint8 constant);

private:
    std::string m_key;
    std::string m_iv;
    int32 m_type;
};

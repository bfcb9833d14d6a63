#pragma once

#include <framework/stdext/types.h>

#include <string>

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

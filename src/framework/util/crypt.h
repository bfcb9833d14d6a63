#pragma once

#include <framework/stdext/types.h>

#include <boost/uuid/uuid.hpp>

#include <functional>
#include <memory>
#include <string>

typedef struct rsa_st RSA;

// What the machine-bound key of protected texts is derived from: who runs
// the program and where. Every part must survive updates of the system, or
// the texts stored with it become unreadable; on Linux the system is named by
// its kernel and architecture, never by a release.
struct MachineKeyFacts
{
    std::string compactName;
    std::string cpuName;
    std::string osName;
    std::string userDir;
};

// The program's cryptographic and encoding helpers. Main thread only.
class Crypt
{
public:
    // The longest result inflateString produces: the compressed text comes
    // from outside, and a few kilobytes can claim gigabytes.
    static constexpr std::size_t MaxInflatedSize = 64 * 1024 * 1024;

    Crypt();
    ~Crypt();
    Crypt(const Crypt&) = delete;
    Crypt& operator=(const Crypt&) = delete;

    // Standard base64 with "=" padding; an empty input gives an empty text.
    std::string base64Encode(const std::string& decoded);
    // Malformed text is reported through the log: a length that is not a
    // multiple of 4 or misplaced padding gives empty, characters outside the
    // alphabet count as 0.
    std::string base64Decode(const std::string& encoded);

    // The usual 36-character text of a UUID, lower-case.
    static std::string uuidToString(const boost::uuids::uuid& uuid);
    // A random version-4 UUID as text.
    std::string genUUID();

    // The machine identifier, itself protected without it (the nil UUID is
    // its namespace); a new random one is made the first time it is asked for.
    bool setMachineUUID(const std::string& protectedText);
    std::string getMachineUUID();

    // Each byte of data XOR the key byte at the same position modulo its length.
    static std::string xorCrypt(const std::string& data, const std::string& key);
    // Light protection of short texts bound to this machine and user: an
    // Adler-32 check in front, XOR with the machine-bound key, base64.
    std::string encrypt(const std::string& decrypted, bool useMachineUUID);
    // Empty when the text was not protected here (or is damaged).
    std::string decrypt(const std::string& encrypted, bool useMachineUUID);

    // Digests as hexadecimal text.
    std::string md5Encode(const std::string& decoded, bool upperCase);
    std::string sha1Encode(const std::string& decoded, bool upperCase);

    // zlib-wrapped bytes at the given level; empty (and logged) on failure.
    std::string deflateString(const std::string& data, int level);
    // Base64 text of raw deflate data to the bytes it holds. A stream that is
    // corrupt, cut short or inflates past MaxInflatedSize gives empty, logged.
    std::string inflateString(const std::string& base64);

    // Generates a key and logs its public part; the key in use stays as it is.
    void rsaGenerateKey(int bits, int e);
    // Decimal texts.
    void rsaSetPublicKey(const std::string& n, const std::string& e);
    void rsaSetPrivateKey(const std::string& p, const std::string& q, const std::string& d);
    // OpenSSL's key check; a key that passes gets its CRT values.
    bool rsaCheckKey();
    // The modulus size in bytes; 0 while no modulus is set.
    int rsaGetSize();
    // The raw operations (no padding) of the login blocks, in place over
    // exactly rsaGetSize() bytes; false when the key cannot do them.
    bool rsaEncrypt(uint8* block, int size);
    bool rsaDecrypt(uint8* block, int size);
    // The key object as it stands; null while nothing is set. Valid until the
    // next change of the key.
    const RSA* getRsaKey();

    // Where the parts of the machine-bound key come from; the application
    // puts its compact name and the user directory in at start-up. Unset, the
    // parts are machineKeyFacts().
    void setMachineKeyFactsSource(std::function<MachineKeyFacts()> source);
    // This machine's stable facts, read from the system: the processor's
    // name, the kernel's name and architecture, the account's home directory
    // ("/" at the end); no compact name.
    static MachineKeyFacts machineKeyFacts();

private:
    struct RsaKey;

    // The 4-byte key of encrypt and decrypt, derived anew for each use.
    std::string getCryptKey(bool useMachineUUID);

    boost::uuids::uuid m_machineUUID{};
    std::function<MachineKeyFacts()> m_machineKeyFacts;
    std::unique_ptr<RsaKey> m_rsa;
};

extern Crypt g_crypt;

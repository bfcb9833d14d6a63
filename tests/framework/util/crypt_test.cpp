/*
 * Checks base64, machine-bound text protection, digests and zlib compression against references
 * computed elsewhere: coreutils, Python, zlib itself and fixed tables. The reference helpers write
 * their input to a TempDir, run a shell command over it and return what it printed, so both sides
 * meet as plain strings. Log output is part of the contract: many tests hold a LogLines capture
 * and compare it with the exact error text, or require it to be empty. The machine-bound tests
 * first replace the machine's facts through useFacts, because the key is derived from those facts
 * together with an identifier.
 */
#include <framework/util/crypt.h>

#include <gtest/gtest.h>
#include <support/capture.h>
#include <support/hex.h>
#include <support/loglines.h>
#include <support/tempdir.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// The system's base64 tool over the given bytes; decode with "-d".
std::string coreutilsBase64(const std::string& input, const std::string& options)
{
    // Must outlive the command below, which opens the file by its path.
    TempDir dir;
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before the command reads it.
    std::ofstream(dir.path() / "input", std::ios::binary) << input;
    return commandOutput("base64 " + options + " '" + dir.file("input") + "'");
}

} // namespace

TEST(Base64, KnownValues)
{
    struct Case
    {
        // A std::string with its own length, because some decoded values contain NUL bytes.
        std::string decoded;
        const char* encoded;
    };
    // Lengths 0 to 6 cover the three padding forms twice. FB EF BE is the six-bit value 62 four
    // times over, hence "++++". The last case packs 48 bytes, 384 bits, into 64 characters, so
    // that each character of the alphabet appears exactly once.
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xff\xff\xff", "////"},
        {"\xfb\xef\xbe", "++++"},
        {std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96\x9b\x71\xd7"
                     "\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3"
                     "\xdf\xbf",
                     48),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
    };
    LogLines log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(g_crypt.base64Encode(c.decoded), c.encoded);
        EXPECT_EQ(g_crypt.base64Decode(c.encoded), c.decoded);
    }
    EXPECT_TRUE(LogLines::lines().empty());
}

TEST(Base64, AgreesWithCoreutilsOnRandomBytes)
{
    // A fixed seed makes a failure repeat with the same bytes on the next run.
    std::mt19937 random(20240611);
    LogLines log;
    // The small sizes leave remainders 1, 2 and 0 modulo 3. 57 bytes encode to 76 characters, the
    // width at which the base64 tool wraps by default, so 58 and 59 show that base64Encode inserts
    // no line breaks.
    for (std::size_t size : {1u, 2u, 3u, 4u, 5u, 57u, 58u, 59u, 1000u, 65537u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random() & 0xFF);
        const std::string encoded = g_crypt.base64Encode(bytes);
        // With -w0 the tool neither wraps nor adds a final newline, so its output can be compared
        // directly.
        EXPECT_EQ(encoded, coreutilsBase64(bytes, "-w0"));
        EXPECT_EQ(g_crypt.base64Decode(encoded), bytes);
        EXPECT_EQ(coreutilsBase64(encoded, "-d"), bytes);
    }
    EXPECT_TRUE(LogLines::lines().empty());
}

TEST(Base64, MalformedText)
{
    struct Case
    {
        const char* encoded;
        std::string decoded;
        // Null when the text must decode without a message.
        const char* logged;
    };
    // A length that is not a multiple of 4 or misplaced padding rejects the whole text, while a
    // foreign character only logs. "Zm9*" has the values 25, 38, 61 and 0, which regroup into 66
    // 6F 40, "fo@". In "Zm=v" the padding ends the text after two characters, which hold one byte,
    // and the "v" is ignored.
    const Case cases[] = {
        {"Zg", "", "error: Invalid base64 length!"},
        {"Zm9vY", "", "error: Invalid base64 length!"},
        {"Z===", "", "error: Invalid padding in base64!"},
        {"====", "", "error: Invalid padding in base64!"},
        {"Zg==Zm8=", "", "error: Invalid padding in base64!"},
        {"Zm9vZ===", "", "error: Invalid padding in base64!"},
        // Outside the alphabet counts as 0 and the group still gives its bytes.
        {"Zm9*", "fo@", "error: Invalid character in base64!"},
        {"*m9v",
         "\x02"
         "oo",
         "error: Invalid character in base64!"},
        {"Zm9v\n\n\n\n", std::string("foo\0\0\0", 6), "error: Invalid character in base64!"},
        // Padding ends the text where it stands at the end.
        {"Zm9vZg=x", "foof", nullptr},
        {"Zm=v", "f", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        // A capture for each case, so that the comparison sees only what this one decode logged.
        LogLines log;
        EXPECT_EQ(g_crypt.base64Decode(c.encoded), c.decoded);
        if (c.logged) {
            // Exactly one line, even for the case with four foreign characters.
            EXPECT_EQ(LogLines::lines(), std::vector<std::string>{c.logged});
        } else {
            EXPECT_TRUE(LogLines::lines().empty());
        }
    }
}

namespace {

// Python's own modules (uuid, zlib) as the reference: the script gets its
// arguments in sys.argv and writes its answer to standard output.
std::string python(const std::string& script, const std::string& arguments = "")
{
    TempDir dir;
    std::ofstream(dir.path() / "reference.py") << script;
    return commandOutput("python3 '" + dir.file("reference.py") + "' " + arguments);
}

// Fixed facts, so that what is protected does not depend on the machine the
// tests run on.
const MachineKeyFacts s_facts = {"bryx", "Test CPU @ 3.00GHz", "Linux x86_64", "/home/tester/"};

// The lambda holds its own copy of the facts, so the source stays usable after the caller's object
// is gone. Callers do this before the Crypt protects or reads its first text, so that the
// identifier and the texts are bound to the same facts.
void useFacts(Crypt& crypt, const MachineKeyFacts& facts)
{
    crypt.setMachineKeyFactsSource([facts] { return facts; });
}

// The machine-bound protection computed independently: uuid5 of the
// namespace and the facts, Boost's hash_combine over its bytes, XOR, base64.
const char* s_protectScript = R"(
import base64, sys, uuid, zlib
namespace, name, text = uuid.UUID(sys.argv[1]), sys.argv[2], bytes.fromhex(sys.argv[3])
h = 0
for b in uuid.uuid5(namespace, name).bytes:
    h ^= (b + 0x9e3779b9 + ((h << 6) & 0xffffffff) + (h >> 2)) & 0xffffffff
key = h.to_bytes(4, 'little')
block = zlib.adler32(text).to_bytes(4, 'little') + text
sys.stdout.write(base64.b64encode(bytes(c ^ key[i % 4] for i, c in enumerate(block))).decode())
)";

// The four facts are joined in this order without separators. The text travels as hex because an
// argument cannot carry NUL bytes, and an empty text becomes '' so that the script still finds its
// third argument. The result covers a 4-byte checksum plus the text: 16 bytes of identifier become
// 20 bytes, or 28 base64 characters. The name stands in single quotes, so a fact must not contain
// one.
std::string referenceProtect(const std::string& space, const MachineKeyFacts& facts, const std::string& text)
{
    const std::string name = facts.compactName + facts.cpuName + facts.osName + facts.userDir;
    return python(s_protectScript, space + " '" + name + "' " + (text.empty() ? "''" : hexOf(text)));
}

// The same sixteen bytes as s_machineText, in the order they are written there. None of them is
// zero, so construction from the literal keeps the full length.
const std::string s_machineBytes = "\x10\x32\x54\x76\x98\xba\xdc\xfe\x01\x23\x45\x67\x89\xab\xcd\xef";
const char* s_machineText = "10325476-98ba-dcfe-0123-456789abcdef";
// Text of a zeroed UUID, and the namespace that applies when encrypt is called with false.
const char* s_nilText = "00000000-0000-0000-0000-000000000000";

} // namespace

TEST(Uuid, TextForm)
{
    // The braces zero the bytes, which is what the first expectation relies on.
    boost::uuids::uuid u{};
    EXPECT_EQ(Crypt::uuidToString(u), s_nilText);
    std::copy(s_machineBytes.begin(), s_machineBytes.end(), u.begin());
    EXPECT_EQ(Crypt::uuidToString(u), s_machineText);

    Crypt crypt;
    const std::string a = crypt.genUUID(), b = crypt.genUUID();
    EXPECT_NE(a, b);
    // Comparing with str(u) also fixes the spelling, since Python prints lower-case digits with
    // hyphens.
    for (const std::string& text : {a, b}) {
        SCOPED_TRACE(text);
        // Python reads it back as a random (version 4, RFC 4122 variant) UUID.
        EXPECT_EQ(
            python("import sys, uuid\nu = uuid.UUID(sys.argv[1])\nprint(u.version, u.variant == uuid.RFC_4122, str(u))",
                   text),
            "4 True " + text + "\n");
    }
}

TEST(MachineBoundText, AgreesWithPythonUuid5)
{
    Crypt crypt;
    useFacts(crypt, s_facts);

    // The machine identifier is protected under the nil namespace.
    const std::string machine = referenceProtect(s_nilText, s_facts, s_machineBytes);
    // Asserted, because the expectations further down are computed for this identifier and mean
    // nothing if it was not taken.
    ASSERT_TRUE(crypt.setMachineUUID(machine));
    // The getter hands out the protected text, not the hyphenated form of the UUID.
    EXPECT_EQ(crypt.getMachineUUID(), machine);

    // Everything else under the machine identifier.
    for (const std::string& text : {std::string(), std::string("account"), std::string("p\xe4ss\0word", 9)}) {
        SCOPED_TRACE(text);
        const std::string expected = referenceProtect(s_machineText, s_facts, text);
        EXPECT_EQ(crypt.encrypt(text, true), expected);
        EXPECT_EQ(crypt.decrypt(expected, true), text);
    }
    // With false the identifier set above plays no part: the key comes from the nil namespace and
    // the facts.
    EXPECT_EQ(crypt.encrypt("account", false), referenceProtect(s_nilText, s_facts, "account"));
}

TEST(MachineBoundText, DoesNotDecodeElsewhere)
{
    Crypt here;
    useFacts(here, s_facts);
    ASSERT_TRUE(here.setMachineUUID(referenceProtect(s_nilText, s_facts, s_machineBytes)));
    const std::string stored = here.encrypt("remembered account", true);
    ASSERT_EQ(here.decrypt(stored, true), "remembered account");

    struct Case
    {
        const char* what;
        MachineKeyFacts facts;
    };
    // Each case changes one fact and keeps the other three, which shows that each of the four
    // enters the key by itself.
    const Case cases[] = {
        {"another compact name", {"otherapp", s_facts.cpuName, s_facts.osName, s_facts.userDir}},
        {"another processor", {s_facts.compactName, "Other CPU", s_facts.osName, s_facts.userDir}},
        {"another system", {s_facts.compactName, s_facts.cpuName, "Linux aarch64", s_facts.userDir}},
        {"another user", {s_facts.compactName, s_facts.cpuName, s_facts.osName, "/home/other/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Crypt there;
        // The identifier is protected again under the case's own facts so that setMachineUUID
        // accepts it. Only the facts then differ from the instance that made the stored text.
        useFacts(there, c.facts);
        // Same machine identifier, other facts.
        ASSERT_TRUE(there.setMachineUUID(referenceProtect(s_nilText, c.facts, s_machineBytes)));
        // A wrong key gives an empty string instead of garbled text, because the checksum in front
        // of the text no longer matches.
        EXPECT_EQ(there.decrypt(stored, true), "");
    }

    // Another machine identifier with the same facts.
    Crypt other;
    useFacts(other, s_facts);
    // Called for its effect: the first request creates an identifier, so decrypt works with one
    // that is not s_machineBytes.
    other.getMachineUUID();
    EXPECT_EQ(other.decrypt(stored, true), "");

    // Damage of any kind gives empty.
    LogLines log;
    // Character 6 carries bits of bytes 4 and 5, the first two text bytes after the 4-byte
    // checksum. Swapping it for a different letter of the alphabet keeps the base64 valid, so only
    // the checksum can catch the change.
    std::string flipped = stored;
    flipped[6] = flipped[6] == 'A' ? 'B' : 'A';
    // "AAA=" decodes to 2 bytes, fewer than the checksum needs. The stored text is 4 + 18 = 22
    // bytes in 32 characters; without its last 4 characters it is still valid base64 but one byte
    // short.
    for (const std::string& text : {std::string(), std::string("AAA="), flipped, stored.substr(0, stored.size() - 4)}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(here.decrypt(text, true), "");
    }
}

TEST(MachineBoundText, MachineIdentifier)
{
    Crypt crypt;
    useFacts(crypt, s_facts);
    // Made on first request and kept.
    const std::string first = crypt.getMachineUUID();
    EXPECT_EQ(crypt.getMachineUUID(), first);
    // What getMachineUUID returned can be fed back in, which is how an identifier is stored and
    // restored.
    EXPECT_TRUE(crypt.setMachineUUID(first));
    EXPECT_EQ(crypt.getMachineUUID(), first);

    // Refused texts leave it unchanged: empty, not protected here, or not 16 bytes.
    LogLines log;
    // encrypt with false protects under the nil namespace, just as setMachineUUID expects, so the
    // last two texts pass the checksum and fail only for being 15 and 17 bytes long.
    for (const std::string& text : {std::string(), std::string("Zm9vYmFy"), crypt.encrypt("fifteen bytes..", false),
                                    crypt.encrypt("seventeen bytes..", false)}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(crypt.setMachineUUID(text));
        EXPECT_EQ(crypt.getMachineUUID(), first);
    }
    // Sixteen bytes of ordinary ASCII are accepted, so the UUID version and variant bits are not a
    // condition.
    EXPECT_TRUE(crypt.setMachineUUID(crypt.encrypt("sixteen bytes...", false)));
    EXPECT_NE(crypt.getMachineUUID(), first);
}

TEST(MachineBoundText, KeyFactsAreStable)
{
    const MachineKeyFacts facts = Crypt::machineKeyFacts();
    EXPECT_EQ(facts.compactName, "");
    // The kernel's name and architecture, never its release, which changes
    // with every system update.
    EXPECT_EQ(facts.osName + "\n", commandOutput("echo \"$(uname -s) $(uname -m)\""));
    // tr removes the newline from the release. Left in, it would keep the search from matching and
    // the check would pass for the wrong reason.
    EXPECT_EQ(facts.osName.find(commandOutput("uname -r | tr -d '\\n'")), std::string::npos);
    // The first processor's model name, without surrounding white space.
    EXPECT_EQ(facts.cpuName + "\n",
              commandOutput("sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo | head -n1 | "
                            "sed 's/[[:space:]]*$//'; true"));
    // The expected directory comes from the password database by user id, so the HOME variable
    // does not affect it. The closing slash is part of the fact.
    EXPECT_EQ(facts.userDir, commandOutput("getent passwd \"$(id -u)\" | cut -d: -f6 | tr -d '\\n'") + "/");

    // Without a source of its own a Crypt uses exactly these.
    Crypt plain, sourced;
    useFacts(sourced, facts);
    // The identifier moves from one instance to the other and then so does a text. Both steps
    // succeed only if the two derive the same keys from the facts.
    const std::string machine = plain.getMachineUUID();
    ASSERT_TRUE(sourced.setMachineUUID(machine));
    EXPECT_EQ(sourced.decrypt(plain.encrypt("x", true), true), "x");
}

TEST(Digest, PublishedVectors)
{
    struct Case
    {
        std::string text;
        const char* md5;
        const char* sha1;
    };
    // The texts run from empty through a single block to a million bytes. The 56-byte one no
    // longer leaves room in its 64-byte block for the padding byte and the 8-byte length.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
         "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    Crypt crypt;
    for (const Case& c : cases) {
        // Shortened so that a failure in the million-byte case does not flood the output.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(crypt.md5Encode(c.text, false), c.md5);
        EXPECT_EQ(crypt.sha1Encode(c.text, false), c.sha1);
        // The flag changes only the case of the digits, so the upper-case expectation is derived
        // from the same table entry.
        std::string md5Upper = c.md5, sha1Upper = c.sha1;
        for (char& ch : md5Upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        for (char& ch : sha1Upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(crypt.md5Encode(c.text, true), md5Upper);
        EXPECT_EQ(crypt.sha1Encode(c.text, true), sha1Upper);
    }
}

TEST(Digest, AgreesWithCoreutils)
{
    std::mt19937 random(7);
    Crypt crypt;
    // 55 bytes plus one padding byte and the 8-byte length fill a 64-byte block exactly; 56 spills
    // into a second block, and 64 is a full block followed by one of padding alone.
    for (std::size_t size : {1u, 55u, 56u, 64u, 4097u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random() & 0xFF);
        TempDir dir;
        std::ofstream(dir.path() / "input", std::ios::binary) << bytes;
        // Reading from a redirect, the tools print the digest, two spaces and "-" in place of a
        // file name.
        EXPECT_EQ(crypt.md5Encode(bytes, false) + "  -\n", commandOutput("md5sum < '" + dir.file("input") + "'"));
        EXPECT_EQ(crypt.sha1Encode(bytes, false) + "  -\n", commandOutput("sha1sum < '" + dir.file("input") + "'"));
    }
}

namespace {

// Text of every kind a script compresses, long enough to span output chunks.
std::string compressibleText(std::size_t size)
{
    // Seeded anew on each call, so equal sizes give equal texts and a shorter text is a prefix of
    // a longer one.
    std::mt19937 random(3);
    std::string text;
    while (text.size() < size) {
        text += "tile " + std::to_string(random() % 100) + " item " + std::to_string(random() % 7) + ";";
        // One arbitrary byte after each phrase takes the text outside ASCII, NUL included.
        text += static_cast<char>(random() & 0xFF);
    }
    // Cuts off the overshoot of the last phrase. For size 0 the loop does not run and the result
    // is empty.
    text.resize(size);
    return text;
}

// zlib through Python: raw deflate (wbits -15) of a file, as base64 text.
std::string pythonRawDeflate(const std::string& data, int level = 6)
{
    // The data goes through a file, since arguments can hold neither NUL bytes nor several hundred
    // thousand characters.
    TempDir dir;
    std::ofstream(dir.path() / "input", std::ios::binary) << data;
    return python("import base64, sys, zlib\n"
                  "c = zlib.compressobj(int(sys.argv[2]), zlib.DEFLATED, -15)\n"
                  "d = open(sys.argv[1], 'rb').read()\n"
                  "sys.stdout.write(base64.b64encode(c.compress(d) + c.flush()).decode())",
                  "'" + dir.file("input") + "' " + std::to_string(level));
}

// Raw deflate straight from zlib, for inputs too large to pass around.
std::string rawDeflate(const std::string& data)
{
    // Zeroed, because deflateInit2 reads the allocator fields and takes null to mean its default
    // ones.
    z_stream zs{};
    // Negative window bits select a 32 KiB window without header or trailer. EXPECT is used
    // because the ASSERT macros return no value and do not compile in a function that returns a
    // string.
    EXPECT_EQ(deflateInit2(&zs, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound is valid only after initialisation. A buffer of this size lets the single Z_FINISH
    // call below reach the end of the stream.
    std::string out(deflateBound(&zs, data.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    // The bound is an upper limit, so the unused tail has to go before the bytes are encoded.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

} // namespace

TEST(Compression, DeflateInflatesWithZlib)
{
    Crypt crypt;
    LogLines log;
    TempDir dir;
    std::string files, expected;
    int count = 0;
    for (std::size_t size : {0u, 1u, 1000u, 200000u}) {
        const std::string data = compressibleText(size);
        // -1 asks zlib for its default level and 0 stores the data without compressing it.
        for (int level : {-1, 0, 1, 9}) {
            SCOPED_TRACE(std::to_string(size) + " bytes at level " + std::to_string(level));
            const std::string compressed = crypt.deflateString(data, level);
            // Even empty input produces a header and a trailer, which leaves the empty string free
            // to signal failure.
            ASSERT_FALSE(compressed.empty());
            const std::string file = dir.file(std::to_string(count++));
            std::ofstream(file, std::ios::binary) << compressed;
            // The sixteen file names are collected so that Python starts once. It prints one
            // digest per file in this order, the same order in which expected grows.
            files += " '" + file + "'";
            expected += crypt.sha1Encode(data, false) + "\n";
        }
    }
    // zlib's own stream format: header, deflate data, Adler-32.
    EXPECT_EQ(python("import hashlib, sys, zlib\n"
                     "for f in sys.argv[1:]:\n"
                     "    print(hashlib.sha1(zlib.decompress(open(f, 'rb').read())).hexdigest())",
                     files),
              expected);
    EXPECT_TRUE(LogLines::lines().empty());

    // zlib's levels end at 9, so initialisation refuses 10. The capture was still empty just
    // before, so the one line found afterwards belongs to this call.
    EXPECT_EQ(crypt.deflateString("data", 10), "");
    EXPECT_EQ(LogLines::lines(), std::vector<std::string>{"error: deflateInit failed while compressing."});
}

TEST(Compression, InflatesRawDeflateOfZlib)
{
    Crypt crypt;
    LogLines log;
    // Sizes on both sides of the 32768-byte window, and one many times larger. Odd sizes are
    // compressed at level 9 and even ones at level 1.
    for (std::size_t size : {1u, 32768u, 32769u, 300000u}) {
        SCOPED_TRACE(size);
        const std::string data = compressibleText(size);
        EXPECT_EQ(crypt.inflateString(pythonRawDeflate(data, size % 2 ? 9 : 1)), data);
    }
    EXPECT_TRUE(LogLines::lines().empty());
}

TEST(Compression, BadStreamsFail)
{
    Crypt crypt;
    // Decoded to raw bytes so that the truncated case cuts the deflate stream itself and not its
    // base64 text.
    const std::string good = g_crypt.base64Decode(pythonRawDeflate(compressibleText(100000)));
    struct Case
    {
        const char* what;
        std::string text;
        const char* logged;
    };
    // The number in each message is zlib's return code, and the text after the comma is zlib's
    // own, empty for -5. 0x07 sets the last-block bit and block type 3, which deflate reserves. A
    // zlib header starts with 0x78, whose low three bits read as a stored block, and the bytes
    // after it do not form a length and its complement.
    const Case cases[] = {
        // Without more input the stream can never end: a failure, not a wait.
        {"truncated", g_crypt.base64Encode(good.substr(0, good.size() / 2)),
         "error: Exception during zlib decompression: -5, "},
        {"empty", "", "error: Exception during zlib decompression: -5, "},
        {"reserved block type", g_crypt.base64Encode("\x07\x00\x00\x00"),
         "error: Exception during zlib decompression: -3, invalid block type"},
        // The zlib stream format is not raw deflate.
        {"zlib header", g_crypt.base64Encode(crypt.deflateString("data", 6)),
         "error: Exception during zlib decompression: -3, invalid stored block lengths"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogLines log;
        EXPECT_EQ(crypt.inflateString(c.text), "");
        EXPECT_EQ(LogLines::lines(), std::vector<std::string>{c.logged});
    }
}

TEST(Compression, InflatedSizeIsBounded)
{
    Crypt crypt;
    // Zeros compress about a thousandfold: a small text that claims much.
    const auto zeros = [&](std::size_t size) { return g_crypt.base64Encode(rawDeflate(std::string(size, '\0'))); };
    const std::string atBound = zeros(Crypt::MaxInflatedSize);
    const std::string pastBound = zeros(Crypt::MaxInflatedSize + 1);
    // Keeps the test honest: the text is over a hundred times smaller than the bound, so a refusal
    // can only come from the inflated size.
    ASSERT_LT(pastBound.size() * 100, Crypt::MaxInflatedSize);

    LogLines log;
    // The bound itself is allowed. One byte more gives an empty result, not data cut at the bound.
    EXPECT_EQ(crypt.inflateString(atBound).size(), Crypt::MaxInflatedSize);
    EXPECT_TRUE(LogLines::lines().empty());
    EXPECT_EQ(crypt.inflateString(pastBound), "");
    // The message spells out the bound, 64 * 1024 * 1024, so a change of MaxInflatedSize has to be
    // repeated here.
    EXPECT_EQ(LogLines::lines(),
              std::vector<std::string>{"error: zlib decompression stopped: the data inflates past 67108864 bytes"});
}

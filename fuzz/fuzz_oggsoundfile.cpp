// Feeds arbitrary bytes from memory to the Ogg Vorbis sound file decoder, as
// sound files reach it from the data directory: a file that is no Vorbis
// stream is refused with a logged error, never a crash, hang or read past the
// bytes. A file that opens decodes in pieces up to a bound (its announced size
// is only what the file claims), then starts again and decodes once more.

#include "fuzzcheck.h"
#include "fuzzresources.h"

#include <framework/core/filestream.h>
#include <framework/sound/oggsoundfile.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Enough for every corpus file, and a bound on a file that claims hours.
constexpr int MaxDecodedBytes = 4 << 20;
constexpr int Piece = 4096;

} // namespace

// libvorbisfile 1.3.7 loses the list of stream serial numbers it made when
// ov_open_callbacks refuses a file whose headers break off: a few bytes per
// refused file, wholly inside the library, which releases everything else.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzresources::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FileStreamPtr stream(new FileStream("fuzz.ogg", std::string(reinterpret_cast<const char*>(data), size)));
    const stdext::shared_object_ptr<OggSoundFile> file(new OggSoundFile(stream));
    if (file->prepareOgg()) {
        check(file->getSize() >= 0, "the announced size is never negative");
        check(file->getBps() == 16, "samples decode as 16 bits");
        std::vector<char> first(Piece), buffer(Piece);
        const int firstBytes = file->read(first.data(), Piece);
        check(firstBytes >= 0 && firstBytes <= Piece, "a read places at most what was asked");
        int total = firstBytes;
        while (total < MaxDecodedBytes) {
            const int got = file->read(buffer.data(), Piece);
            check(got >= 0 && got <= Piece, "a read places at most what was asked");
            if (got == 0)
                break;
            total += got;
        }
        file->reset();
        const int again = file->read(buffer.data(), Piece);
        check(again >= 0 && again <= Piece, "a read after a reset places at most what was asked");
    }
    fuzzresources::endInput();
    return 0;
}

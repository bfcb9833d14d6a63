#include "resourcemanager.h"
#include "logger.h"

#include <framework/luaengine/luainterface.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <physfs.h>

#include <sys/mman.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

ResourceManager g_resources;

namespace {

// The text of the last PhysFS failure on this thread; taken right after the call.
std::string physfsError()
{
    const char* text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return text ? text : "unknown error";
}

// Storage for files of ordinary size is reserved at once; beyond it the
// contents grow only as far as bytes actually arrive, so a length that a
// package claims for an entry cannot make us allocate more than it delivers.
constexpr std::size_t FirstReadLimit = std::size_t(64) << 20;
// What one read brings in: small enough to stay in the cache between the
// read and its use.
constexpr std::size_t PieceSize = Machine::Decipherer::MaxPiece;

// PhysFS has no rename; its write directory is a directory on disk, and
// names must not climb out of it.
std::string renameInWriteDir(const std::string& fromName, const std::string& toName)
{
    const char* writeDir = PHYSFS_getWriteDir();
    if (!writeDir)
        return "no write directory is set";
    for (const std::string* name : {&fromName, &toName})
        for (const std::string& part : stdext::split(*name, "/"))
            if (part == "..")
                return "a name may not climb out of the write directory";
    std::error_code ec;
    std::filesystem::rename(std::string(writeDir) + "/" + fromName, std::string(writeDir) + "/" + toName, ec);
    return ec ? ec.message() : std::string();
}

struct FileCloser
{
    void operator()(PHYSFS_File* file) const { PHYSFS_close(file); }
};
typedef std::unique_ptr<PHYSFS_File, FileCloser> PhysfsFile;

// Fresh storage of many megabytes would otherwise take one page fault per
// 4 KiB as the contents arrive; on large pages the faults are few.
void reserveContents(std::string& contents, std::size_t total)
{
    contents.reserve(std::min(total, FirstReadLimit));
    constexpr std::uintptr_t LargePage = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(contents.data());
    const std::uintptr_t first = (begin + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t last = (begin + contents.capacity()) & ~(LargePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Reads a whole file in pieces through one buffer that stays in the cache:
// `start` hears the length the file claims, `take` each piece as it arrives.
// Fewer bytes than claimed fail the read, so a file cut while it is read is
// no short success.
template<class Start, class Take> void readInPieces(const std::string& resolvedName, Start start, Take take)
{
    auto fail = [&](const std::string& reason) {
        throw stdext::exception(stdext::format("unable to open file '%s': %s", resolvedName, reason));
    };
    PhysfsFile file(PHYSFS_openRead(resolvedName.c_str()));
    if (!file)
        fail(physfsError());
    const PHYSFS_sint64 length = PHYSFS_fileLength(file.get());
    if (length < 0)
        fail("its length cannot be read");
    const auto total = static_cast<std::size_t>(length);
    start(total);
    if (total == 0)
        return;

    const std::unique_ptr<uint8[]> buffer(new uint8[std::min(total, PieceSize)]);
    for (std::size_t done = 0; done < total;) {
        const std::size_t step = std::min(total - done, PieceSize);
        const PHYSFS_sint64 got = PHYSFS_readBytes(file.get(), buffer.get(), step);
        if (got < 0)
            fail(physfsError());
        if (static_cast<std::size_t>(got) != step)
            fail(stdext::format("read %d of %d bytes", done + static_cast<std::size_t>(got), total));
        take(buffer.get(), step);
        done += step;
    }
}

} // namespace

bool ResourceManager::init(const char* argv0)
{
    if (!PHYSFS_init(argv0)) {
        g_logger.error(stdext::format("Unable to start the virtual file system: %s", physfsError()));
        return false;
    }
    PHYSFS_permitSymbolicLinks(1);
    return true;
}

void ResourceManager::terminate()
{
    m_searchPaths.clear();
    m_workDir.clear();
    m_writeDir.clear();
    if (PHYSFS_isInit())
        PHYSFS_deinit();
}

bool ResourceManager::discoverWorkDir(const std::string& existentFile)
{
    if (!m_hooks.currentDir)
        return false;
    const std::string dir = m_hooks.currentDir();
    if (dir.empty() || !PHYSFS_mount(dir.c_str(), "", 0))
        return false;
    if (PHYSFS_exists(existentFile.c_str())) {
        g_logger.debug(stdext::format("Found work dir at '%s'", dir));
        m_workDir = dir;
        return true;
    }
    PHYSFS_unmount(dir.c_str());
    return false;
}

bool ResourceManager::setupUserWriteDir(const std::string& appWriteDirName)
{
    const std::string userDir = getUserDir();
    const std::string dirName = userDir + appWriteDirName;
    if (!PHYSFS_setWriteDir(dirName.c_str())) {
        if (!PHYSFS_setWriteDir(userDir.c_str()) || !PHYSFS_mkdir(appWriteDirName.c_str())) {
            const std::string error = physfsError();
            // Never leave the home directory itself as the place every write goes to.
            PHYSFS_setWriteDir(m_writeDir.empty() ? nullptr : m_writeDir.c_str());
            g_logger.error(stdext::format("Unable to create write directory '%s': %s", dirName, error));
            return false;
        }
    }
    return setWriteDir(dirName);
}

std::string ResourceManager::getDefaultWriteDir(const std::string& compactName)
{
    return getUserDir() + "." + compactName + "/";
}

bool ResourceManager::setWriteDir(const std::string& writeDir)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(writeDir, ec);
    if (fs::exists(status) && !fs::is_directory(fs::status(writeDir, ec))) {
        g_logger.error(stdext::format("Unable to set write directory '%s': %s", writeDir,
                                      "a file that is not a directory stands at that path"));
        return false;
    }
    if (!fs::exists(status) && !fs::create_directory(writeDir, ec) && ec) {
        g_logger.error(stdext::format("Unable to create write directory '%s': %s", writeDir, ec.message()));
        return false;
    }

    if (!PHYSFS_setWriteDir(writeDir.c_str())) {
        g_logger.error(stdext::format("Unable to set write directory '%s': %s", writeDir, physfsError()));
        return false;
    }
    if (!m_writeDir.empty())
        removeSearchPath(m_writeDir);
    m_writeDir = writeDir;
    if (!addSearchPath(writeDir, false))
        g_logger.error(stdext::format("Unable to add write '%s' directory to search path", writeDir));
    return true;
}

void ResourceManager::withWriteDirFirst(const std::function<void()>& read)
{
    const auto it = std::find(m_searchPaths.begin(), m_searchPaths.end(), m_writeDir);
    if (m_writeDir.empty() || it == m_searchPaths.end()) {
        read();
        return;
    }
    // PhysFS mounts only in front or behind all, so what stood behind the
    // write directory is mounted again behind it.
    const std::vector<std::string> behind(std::next(it), m_searchPaths.end());
    removeSearchPath(m_writeDir);
    addSearchPath(m_writeDir, true);
    const auto restore = [&] {
        removeSearchPath(m_writeDir);
        for (const std::string& path : behind)
            removeSearchPath(path);
        addSearchPath(m_writeDir, false);
        for (const std::string& path : behind)
            addSearchPath(path, false);
    };
    try {
        read();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

bool ResourceManager::addSearchPath(const std::string& path, bool pushFront)
{
    auto record = [&](const std::string& mounted) {
        if (pushFront)
            m_searchPaths.push_front(mounted);
        else
            m_searchPaths.push_back(mounted);
        return true;
    };
    if (PHYSFS_mount(path.c_str(), "", pushFront ? 0 : 1))
        return record(path);
    // A relative name may be meant inside one of the directories mounted so far.
    for (const std::string& searchPath : std::deque<std::string>(m_searchPaths)) {
        const std::string joined = searchPath + path;
        if (PHYSFS_mount(joined.c_str(), "", pushFront ? 0 : 1))
            return record(joined);
    }
    return false;
}

bool ResourceManager::removeSearchPath(const std::string& path)
{
    if (!PHYSFS_unmount(path.c_str()))
        return false;
    const auto it = std::find(m_searchPaths.begin(), m_searchPaths.end(), path);
    if (it != m_searchPaths.end())
        m_searchPaths.erase(it);
    return true;
}

void ResourceManager::searchAndAddPackages(const std::string& packagesDir, const std::string& packageExtension)
{
    const std::list<std::string> files = listDirectoryFiles(packagesDir);
    // The directory's place on disk: the mounted directory that holds it, then its own path.
    const std::string dir = getRealDir(packagesDir) + resolvePath(packagesDir);
    // Backwards, each to the front: the first listed ends up searched first.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (!stdext::ends_with(*it, packageExtension))
            continue;
        const std::string package = dir + "/" + *it;
        if (!addSearchPath(package, true))
            g_logger.error(stdext::format("Unable to read package '%s': %s", package, physfsError()));
    }
}

bool ResourceManager::fileExists(const std::string& fileName)
{
    const std::string name = resolvePath(fileName);
    if (!PHYSFS_exists(name.c_str()))
        return false;
    PHYSFS_Stat stat;
    return !(PHYSFS_stat(name.c_str(), &stat) && stat.filetype == PHYSFS_FILETYPE_DIRECTORY);
}

bool ResourceManager::directoryExists(const std::string& directoryName)
{
    PHYSFS_Stat stat;
    return PHYSFS_stat(resolvePath(directoryName).c_str(), &stat) && stat.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

std::string ResourceManager::readWholeFile(const std::string& resolvedName)
{
    std::string contents;
    readInPieces(
        resolvedName, [&](std::size_t total) { reserveContents(contents, total); },
        [&](const uint8* piece, std::size_t size) { contents.append(reinterpret_cast<const char*>(piece), size); });
    return contents;
}

std::string ResourceManager::readFileContents(const std::string& fileName)
{
    return readWholeFile(resolvePath(fileName));
}

bool ResourceManager::writeFileBuffer(const std::string& fileName, const uint8* data, uint32 size)
{
    const std::string tempName = fileName + ".tmp";
    PHYSFS_File* file = PHYSFS_openWrite(tempName.c_str());
    if (!file) {
        g_logger.error(physfsError());
        return false;
    }
    std::string error;
    const PHYSFS_sint64 written = PHYSFS_writeBytes(file, data, size);
    if (written < 0)
        error = physfsError();
    else if (written != static_cast<PHYSFS_sint64>(size))
        error = stdext::format("wrote %d of %d bytes", written, size);
    if (!PHYSFS_close(file) && error.empty())
        error = physfsError();

    if (error.empty())
        error = renameInWriteDir(tempName, fileName);
    if (error.empty())
        return true;
    PHYSFS_delete(tempName.c_str());
    g_logger.error(stdext::format("unable to write file '%s': %s", fileName, error));
    return false;
}

bool ResourceManager::renameFile(const std::string& fromName, const std::string& toName)
{
    const std::string error = renameInWriteDir(fromName, toName);
    if (!error.empty())
        g_logger.error(stdext::format("unable to rename file '%s' to '%s': %s", fromName, toName, error));
    return error.empty();
}

bool ResourceManager::writeFileContents(const std::string& fileName, const std::string& data)
{
    if (data.size() > UINT32_MAX) {
        g_logger.error(stdext::format("unable to write file '%s': %s", fileName, "it is larger than 4 GiB"));
        return false;
    }
    return writeFileBuffer(fileName, reinterpret_cast<const uint8*>(data.data()), static_cast<uint32>(data.size()));
}

FileStreamPtr ResourceManager::openFile(const std::string& fileName)
{
    const std::string name = resolvePath(fileName);
    PHYSFS_File* file = PHYSFS_openRead(name.c_str());
    if (!file)
        throw stdext::exception(stdext::format("unable to open file '%s': %s", name, physfsError()));
    return stdext::make_shared_object<FileStream>(name, file, false);
}

FileStreamPtr ResourceManager::createFile(const std::string& fileName)
{
    PHYSFS_File* file = PHYSFS_openWrite(fileName.c_str());
    if (!file)
        throw stdext::exception(stdext::format("failed to create file '%s': %s", fileName, physfsError()));
    return stdext::make_shared_object<FileStream>(fileName, file, true);
}

FileStreamPtr ResourceManager::openCipheredFile(const std::string& fileName)
{
    return stdext::make_shared_object<FileStream>(resolvePath(fileName), readCipheredFileContents(fileName));
}

std::string ResourceManager::readCipheredFileContents(const std::string& fileName)
{
    // Deciphered while it is read: the cipher text passes through one small
    // buffer, and the plain text is written once, into storage reserved for it.
    std::string plain;
    std::optional<Machine::Decipherer> decipherer;
    readInPieces(
        resolvePath(fileName),
        [&](std::size_t total) {
            // An empty file is empty content, and needs no machine.
            if (total == 0)
                return;
            decipherer.emplace(getMachine(Machine::typeOfFile(fileName)));
            reserveContents(plain, total);
        },
        [&](const uint8* piece, std::size_t size) { decipherer->update(piece, size, plain); });
    if (decipherer)
        decipherer->finish(plain);
    return plain;
}

bool ResourceManager::writeCipheredFileContents(const std::string& fileName, const std::string& data)
{
    return writeFileContents(fileName, getMachine(Machine::typeOfFile(fileName)).encipher(data));
}

bool ResourceManager::deleteFile(const std::string& fileName)
{
    return PHYSFS_delete(resolvePath(fileName).c_str()) != 0;
}

bool ResourceManager::makeDir(const std::string& directory)
{
    return PHYSFS_mkdir(directory.c_str()) != 0;
}

std::list<std::string> ResourceManager::listDirectoryFiles(const std::string& directoryPath)
{
    std::list<std::string> files;
    char** list = PHYSFS_enumerateFiles(resolvePath(directoryPath).c_str());
    if (!list)
        return files;
    for (char** name = list; *name; ++name)
        files.emplace_back(*name);
    PHYSFS_freeList(list);
    return files;
}

std::vector<std::string> ResourceManager::getDirectoryFiles(const std::string& path, bool filenameOnly, bool recursive)
{
    std::vector<std::string> files;
    std::vector<std::string> entered;
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        listDirectory(path, filenameOnly, recursive, files, entered);
    return files;
}

void ResourceManager::listDirectory(const std::string& path, bool filenameOnly, bool recursive,
                                    std::vector<std::string>& files, std::vector<std::string>& entered)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // A link back to a directory above must not send the walk round for ever.
    const std::string canonical = fs::canonical(path, ec).string();
    if (ec || std::find(entered.begin(), entered.end(), canonical) != entered.end())
        return;
    entered.push_back(canonical);

    const std::string dir = fs::path(path).generic_string();
    addSearchPath(dir, true);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        if (recursive && it->is_directory(ec)) {
            listDirectory(entry.generic_string(), filenameOnly, recursive, files, entered);
            continue;
        }
        files.push_back(filenameOnly ? entry.filename().string() : dir + "/" + entry.filename().string());
    }
}

std::string ResourceManager::resolvePath(const std::string& path)
{
    std::string fullPath;
    if (stdext::starts_with(path, "/"))
        fullPath = path;
    else
        fullPath = "/" + g_lua.getCurrentSourcePath() + "/" + path;
    stdext::replace_all(fullPath, "//", "/");
    return fullPath;
}

std::string ResourceManager::getRealDir(const std::string& path)
{
    const char* dir = PHYSFS_getRealDir(resolvePath(path).c_str());
    return dir ? dir : "";
}

std::string ResourceManager::getRealPath(const std::string& path)
{
    return getRealDir(path) + "/" + path;
}

std::string ResourceManager::getUserDir()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const char* dir = PHYSFS_getUserDir();
#pragma GCC diagnostic pop
    return dir ? dir : "";
}

std::string ResourceManager::guessFilePath(const std::string& filename, const std::string& type)
{
    return stdext::guess_file_path(filename, type);
}

bool ResourceManager::isFileType(const std::string& filename, const std::string& type)
{
    return stdext::is_file_type(filename, type);
}

uint64 ResourceManager::getFileTime(const std::string& filename)
{
    return m_hooks.fileModificationTime ? m_hooks.fileModificationTime(getRealPath(filename)) : 0;
}

void ResourceManager::addMachine(const std::string& key, const std::string& iv, int32 type)
{
    for (const auto& machine : m_machines) {
        if (machine->type() == type) {
            g_logger.debug("[addMachine]: Machine type already exists.");
            return;
        }
    }
    if (m_machines.size() >= 3)
        g_logger.debug("[addMachine]: Too many machines.");
    m_machines.push_back(std::make_unique<Machine>(key, iv, type));
}

void ResourceManager::addMachineFromMsg(const std::string& message)
{
    const auto it = std::find_if(m_machines.begin(), m_machines.end(),
                                 [](const auto& machine) { return machine->type() == Machine::GeneralFiles; });
    if (it == m_machines.end())
        return;
    const std::string plain = (*it)->decipher(message);
    if (plain.size() < Machine::KeySize + Machine::IvSize)
        return;
    const std::string derived = Machine::transform(plain, messageTransform());
    addMachine(derived.substr(0, Machine::KeySize), derived.substr(Machine::KeySize, Machine::IvSize),
               Machine::ThingFiles);
}

bool ResourceManager::hasMachine(int32 type) const
{
    return std::any_of(m_machines.begin(), m_machines.end(),
                       [type](const auto& machine) { return machine->type() == type; });
}

const Machine& ResourceManager::getMachine(int32 type) const
{
    for (const auto& machine : m_machines)
        if (machine->type() == type)
            return *machine;
    throw stdext::exception(stdext::format("unable to get machine by type '%d'", type));
}

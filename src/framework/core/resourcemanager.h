#pragma once

#include "filestream.h"
#include "machine.h"

#include <framework/stdext/types.h>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

// What the resource manager asks of the platform layer, which sits above it
// and installs these at start-up. An unset hook makes the operation that needs
// it fail (no work directory, file time 0).
struct ResourcePlatformHooks
{
    // The process's current directory: "/" separators, a trailing "/".
    std::function<std::string()> currentDir;
    // The modification time of a file on disk, 0 when it cannot be read.
    std::function<uint64(const std::string&)> fileModificationTime;
};

// Every data file of the program is found, read and written here, through one
// PhysFS virtual file system: the data directory, the work directory,
// packages and the write directory. Virtual paths use "/" and are rooted at
// the union of the mounted directories; a relative path is relative to the
// Lua script that is running. Files are read plainly or deciphered and written
// plainly or enciphered with the machines registered here.
//
// Main thread, except that any thread may open and read a path that begins
// with "/" (PhysFS serialises itself; resolving such a path needs no Lua).
class ResourceManager
{
public:
    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Starts PhysFS (argv0: the program path, may be null) with symbolic links
    // permitted. terminate forgets every mount and stops it; machines stay.
    bool init(const char* argv0);
    void terminate();
    void setPlatformHooks(ResourcePlatformHooks hooks) { m_hooks = std::move(hooks); }

    // Mounts the current directory in front of everything when it holds
    // existentFile.
    bool discoverWorkDir(const std::string& existentFile);
    // The write directory named appWriteDirName inside the user's home directory.
    bool setupUserWriteDir(const std::string& appWriteDirName);
    // The write directory of the program on this system: "~/.<compactName>/".
    std::string getDefaultWriteDir(const std::string& compactName);
    // Creates the directory (one level) when missing, makes it the write
    // directory and mounts it last. A file standing at that path is an error,
    // never removed.
    bool setWriteDir(const std::string& writeDir);
    // Runs read with the write directory searched before every other mount,
    // then puts it back in its place: for a file the program saves, what the
    // user saved wins over a file of the same name that a data directory
    // ships (there, the defaults).
    void withWriteDirFirst(const std::function<void()>& read);
    bool addSearchPath(const std::string& path, bool pushFront = false);
    bool removeSearchPath(const std::string& path);
    // Mounts every package of the directory, the first listed searched first.
    void searchAndAddPackages(const std::string& packagesDir, const std::string& packageExtension);

    bool fileExists(const std::string& fileName);
    bool directoryExists(const std::string& directoryName);

    // The raw bytes. Throws stdext::exception "unable to open file '%s': %s"
    // when the file cannot be opened or read in full.
    std::string readFileContents(const std::string& fileName);
    // Writes into the write directory under a temporary name and renames it
    // over the file, so a failed write never leaves a truncated file. True
    // only when every byte was written, the file closed and renamed; failures
    // are logged.
    bool writeFileBuffer(const std::string& fileName, const uint8* data, uint32 size);
    bool writeFileContents(const std::string& fileName, const std::string& data);
    // A read-only stream on the file's PhysFS handle; throws like readFileContents.
    FileStreamPtr openFile(const std::string& fileName);
    // A writeable stream on a new file of the write directory; throws
    // "failed to create file '%s': %s".
    FileStreamPtr createFile(const std::string& fileName);

    // readFileContents deciphered with the machine of the file's type; an
    // empty file is empty content. Throws "unable to get machine by type
    // '%d'" and "unable to decrypt cipher text".
    std::string readCipheredFileContents(const std::string& fileName);
    // A read-only in-memory stream over readCipheredFileContents.
    FileStreamPtr openCipheredFile(const std::string& fileName);
    // Throws "unable to get machine by type '%d'", "unable to encrypt plain text".
    bool writeCipheredFileContents(const std::string& fileName, const std::string& data);

    bool deleteFile(const std::string& fileName);
    // Renames a file of the write directory over another (PhysFS has no
    // rename); failures are logged.
    bool renameFile(const std::string& fromName, const std::string& toName);
    bool makeDir(const std::string& directory);
    // The names PhysFS lists in a virtual directory; empty when there is none.
    std::list<std::string> listDirectoryFiles(const std::string& directoryPath = "");
    // An operating-system listing; every directory it enters is mounted in front.
    std::vector<std::string> getDirectoryFiles(const std::string& path, bool filenameOnly, bool recursive);

    std::string resolvePath(const std::string& path);
    // The mounted directory or package that holds the path; empty when none does.
    std::string getRealDir(const std::string& path);
    std::string getRealPath(const std::string& path);
    std::string getWorkDir() { return m_workDir; }
    std::string getWriteDir() { return m_writeDir; }
    std::string getUserDir();
    std::deque<std::string> getSearchPaths() { return m_searchPaths; }

    std::string guessFilePath(const std::string& filename, const std::string& type);
    bool isFileType(const std::string& filename, const std::string& type);
    uint64 getFileTime(const std::string& filename);

    // A second machine of a type is refused; more than three are allowed
    // with a debug line.
    void addMachine(const std::string& key, const std::string& iv, int32 type);
    // Derives the type-1 machine from a message enciphered for type 0.
    void addMachineFromMsg(const std::string& message);
    // The two machines of the build's key material.
    void addBuildMachines();
    // The first machine of the type; throws "unable to get machine by type '%d'".
    const Machine& getMachine(int32 type) const;
    bool hasMachine(int32 type) const;
    // Forgets every machine, so a test can start from none.
    void clearMachines() { m_machines.clear(); }

private:
    // The build's constant that the message's plain text is transformed with.
    static uint8 messageTransform();
    std::string readWholeFile(const std::string& resolvedName);
    void listDirectory(const std::string& path, bool filenameOnly, bool recursive, std::vector<std::string>& files,
                       std::vector<std::string>& entered);

    std::string m_workDir;
    std::string m_writeDir;
    std::deque<std::string> m_searchPaths;
    std::vector<std::unique_ptr<Machine>> m_machines;
    ResourcePlatformHooks m_hooks;
};

extern ResourceManager g_resources;

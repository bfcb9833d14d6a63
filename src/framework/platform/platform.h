#pragma once

#include <framework/stdext/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The operating-system services that the framework and the scripts use:
// processes, plain files by system path, the temporary and current
// directories, opening folders and web addresses, a file-open dialog, names of
// the system and the processor, and message boxes. Texts cross as UTF-8 (the
// system's own encoding here); every operation reports failure through its
// result and logs nothing.
//
// Programs run from here are started with an argument vector and never
// through a shell: folders and addresses go to "xdg-open", the dialog is
// "zenity" (an empty choice when it is not installed).
class Platform
{
public:
    typedef std::function<void(const std::string& title, const std::string& text)> MessageBoxHook;

    // Shows fatal errors of the logger in a message box titled "FATAL ERROR".
    void init();

    // Replaces the list by the arguments the process was started with, as the
    // system keeps them; unchanged when they cannot be read.
    void processArgs(std::vector<std::string>& args);

    // Starts the program (a path, or a name looked up in PATH) with exactly
    // these arguments. True when it started.
    bool spawnProcess(const std::string& process, const std::vector<std::string>& args);
    int getProcessId();
    // Whether a top-level window of that window class is on the display.
    bool isProcessRunning(const std::string& name);
    // Ends, at once, the local process that owns a top-level window of that
    // window class. False when there is none or it cannot be ended.
    bool killProcess(const std::string& name);

    // Copies a file, replacing the target.
    bool copyFile(const std::string& from, const std::string& to);
    // True for anything that exists and is not a directory.
    bool fileExists(const std::string& file);
    // Removes a file; a directory is never removed.
    bool removeFile(const std::string& file);
    // The last modification in 100-nanosecond steps since 1601-01-01; 0 when
    // it cannot be read.
    uint64 getFileModificationTime(const std::string& file);

    // Both end with "/".
    std::string getTempPath();
    std::string getCurrentDir();

    // Opens the folder in the desktop's file manager. True when that started.
    bool openDir(const std::string& path);
    // Opens a web address in the desktop's browser. A text without a scheme
    // is taken as an http address; only http and https addresses are opened.
    void openUrl(const std::string& url);
    // Asks the user for an existing file; filters are "name|pattern" (a lone
    // text is both), patterns separated by ";". Empty when nothing was chosen.
    std::string openFileDialog(const std::vector<std::string>& filters);

    std::string getCPUName();
    uint64 getTotalSystemMemory();
    std::string getOSName();

    // The native part of a traceback: the function's name after "\nat:".
    std::string traceback(const std::string& where);

    // A modal box with an OK button, on the calling thread. Without a display
    // the title and text go to standard error. While a hook is set it receives
    // them instead (an empty hook removes it).
    void showMessageBox(const std::string& title, const std::string& text);
    void setMessageBoxHook(MessageBoxHook hook);

    // The address openUrl hands to the browser; empty when it opens nothing.
    static std::string urlToOpen(const std::string& url);

private:
    std::mutex m_hookMutex;
    MessageBoxHook m_messageBoxHook;
};

extern Platform g_platform;

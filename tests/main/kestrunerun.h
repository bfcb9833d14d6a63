#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <vector>

// The real kestrune program, started in a folder of its own with a home of
// its own (its write directory lands there), on the test's display.
class KestruneRun
{
public:
    KestruneRun(const std::string& folder, const std::vector<std::string>& args);
    ~KestruneRun();
    KestruneRun(const KestruneRun&) = delete;
    KestruneRun& operator=(const KestruneRun&) = delete;

    // Reads the standard output until a line holds the text; false when the
    // program ends first.
    bool waitForLine(const std::string& text);
    void signal(int sig);
    // Waits for the program's message box, presses Escape on it as a user
    // would and returns its title; empty when none appeared in time.
    std::string dismissMessageBox();
    // The id of the program's own visible window (by its process id, as other
    // tests show windows on the same display); empty when none appeared in time.
    std::string mainWindow();
    // Reads everything to the end and returns the exit code; -1000 - n when
    // the program died by signal n.
    int wait();

    int pid() const { return m_pid; }
    const std::string& out() const { return m_out; }
    // Standard error, complete once wait returned.
    const std::string& err() const { return m_err; }

private:
    bool readSome();

    int m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    std::string m_out;
    std::string m_err;
    std::size_t m_scanned = 0;
    int m_exitCode = 0;
    bool m_exited = false;
};

// Builds a data directory from plain sources with the build's key material.
void buildDataDirectory(const std::string& source, const std::string& target);
// Copies the plain fixture folder into folder/plain and builds folder/data from it.
void buildFixtureData(const std::string& fixtures, const std::string& folder);
// What describe says of a file that the program's worker thread writes while
// the test reads: asked again until it holds no "Error" (Pillow's word for a
// file not yet whole) or a bound of about five seconds runs out.
std::string describeWhenWhole(const std::string& file, const std::function<std::string(const std::string&)>& describe);
// A file of the program's write directory or data directory, deciphered.
std::string decipheredFile(const std::string& file);

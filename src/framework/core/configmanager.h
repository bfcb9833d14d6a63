#pragma once

#include "config.h"

#include <functional>
#include <list>
#include <string>

// The settings object, loaded by the program from "/config.kcx" and saved at
// shut-down, and the other configuration files that scripts load. Main
// thread only.
class ConfigManager
{
public:
    typedef std::function<void(const std::string& title, const std::string& text)> MessageBoxHandler;

    void init();
    // Saves the settings and unloads them; the other files are unloaded
    // without saving.
    void terminate();

    ConfigPtr getSettings() { return m_settings; }
    // The settings object, loaded or not. The file the user saved in the
    // write directory wins over one of the same name in a data directory,
    // which holds the defaults read while nothing is saved. An unreadable
    // saved file is kept aside as "<name>.bak" (or "<name>.bak.<n>" beside
    // older ones, never over them), since saving at shut-down replaces it;
    // the defaults are read instead and the user is told.
    ConfigPtr loadSettings(const std::string& file);

    ConfigPtr get(const std::string& file);
    ConfigPtr load(const std::string& file);
    // load, or a new file saved at once.
    ConfigPtr create(const std::string& file);
    bool unload(const std::string& file);

    // Shows the corrupt-settings notice (the platform's message box); without
    // one it is logged.
    void setMessageBoxHandler(MessageBoxHandler handler) { m_messageBoxHandler = std::move(handler); }

private:
    // True when the file was the write directory's and was moved aside.
    bool keepUnreadableFile(const std::string& file);

    ConfigPtr m_settings;
    std::list<ConfigPtr> m_configs;
    MessageBoxHandler m_messageBoxHandler;
};

extern ConfigManager g_configs;

#include "configmanager.h"
#include "logger.h"
#include "resourcemanager.h"

#include <framework/stdext/assert.h>
#include <framework/stdext/format.h>

#include <algorithm>

ConfigManager g_configs;

void ConfigManager::init()
{
    m_settings = ConfigPtr(new Config);
}

void ConfigManager::terminate()
{
    if (m_settings) {
        m_settings->save();
        m_settings->unload();
        m_settings = nullptr;
    }
    for (const ConfigPtr& config : m_configs)
        config->unload();
    m_configs.clear();
}

ConfigPtr ConfigManager::loadSettings(const std::string& file)
{
    if (file.empty()) {
        g_logger.error("Must provide a configuration file to load.");
        return nullptr;
    }
    VALIDATE(m_settings != nullptr);
    bool failed = false;
    g_resources.withWriteDirFirst([&] {
        // A second read, once an unreadable saved file is out of the way,
        // finds the defaults (or creates a fresh file).
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                m_settings->load(file);
                return;
            } catch (const std::exception& e) {
                g_logger.error(stdext::format("Unable to load settings file '%s': %s", file, e.what()));
                failed = true;
                if (!keepUnreadableFile(file))
                    return;
            }
        }
    });
    if (failed) {
        const std::string title = "Error";
        const std::string text = "Your config seems to be corrupted.\nYour saved settings were NOT loaded.";
        if (m_messageBoxHandler)
            m_messageBoxHandler(title, text);
        else
            g_logger.error(text);
    }
    return m_settings;
}

bool ConfigManager::keepUnreadableFile(const std::string& file)
{
    // Only a file of the write directory is overwritten by the save at shut-down.
    const std::string writeDir = g_resources.getWriteDir();
    if (writeDir.empty() || g_resources.getRealDir(file) != writeDir)
        return false;
    const std::string name = g_resources.resolvePath(file);
    std::string kept = name + ".bak";
    for (int n = 1; g_resources.fileExists(kept); ++n) {
        if (n > 999) {
            g_logger.error(stdext::format("The unreadable settings file '%s' is left as it is: %s", name,
                                          "a thousand copies are kept already"));
            return false;
        }
        kept = stdext::format("%s.bak.%d", name, n);
    }
    if (!g_resources.renameFile(name, kept))
        return false;
    g_logger.warning(stdext::format("The unreadable settings file was kept as '%s'", kept));
    return true;
}

ConfigPtr ConfigManager::get(const std::string& file)
{
    const auto it = std::find_if(m_configs.begin(), m_configs.end(),
                                 [&](const ConfigPtr& config) { return config->getFileName() == file; });
    return it != m_configs.end() ? *it : nullptr;
}

ConfigPtr ConfigManager::load(const std::string& file)
{
    if (file.empty()) {
        g_logger.error("Must provide a configuration file to load.");
        return nullptr;
    }
    if (ConfigPtr config = get(file))
        return config;
    ConfigPtr config(new Config);
    config->load(file);
    m_configs.push_back(config);
    return config;
}

ConfigPtr ConfigManager::create(const std::string& file)
{
    if (ConfigPtr config = load(file))
        return config;
    ConfigPtr config(new Config);
    config->load(file);
    if (!config->getFileName().empty())
        config->save();
    m_configs.push_back(config);
    return config;
}

bool ConfigManager::unload(const std::string& file)
{
    const ConfigPtr config = get(file);
    if (!config)
        return false;
    config->unload();
    m_configs.remove(config);
    return true;
}

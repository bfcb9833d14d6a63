// Feeds arbitrary text as a settings file through the settings loader, as
// the program reads "/config.kcx" at start-up: an unreadable file is logged
// and kept aside, never a crash. Every setting of a file that loads reads as
// a value, a list and a node; the file saved again loads again.

#include "fuzzcheck.h"
#include "fuzzresources.h"

#include <framework/core/configmanager.h>
#include <framework/core/resourcemanager.h>
#include <framework/qzml/qzml.h>
#include <framework/stdext/exception.h>

#include <cstdint>
#include <string>

namespace {

const std::string File = "/fuzz.kcx";

void readEverySetting(const ConfigPtr& config, const QZMLDocumentPtr& doc)
{
    for (const QZMLNodePtr& node : doc->allChildren()) {
        const std::string& key = node->tag();
        config->getValue(key);
        config->getList(key);
        if (config->exists(key))
            check(config->getNode(key) != nullptr, "a setting that exists has a node");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzresources::start();
    g_configs.init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzresources::writeData(File, std::string(reinterpret_cast<const char*>(data), size));

    const ConfigPtr settings = g_configs.loadSettings(File);
    check(settings != nullptr, "the settings object is there, loaded or not");
    QZMLDocumentPtr doc;
    try {
        doc = QZMLDocument::parse(File);
    } catch (const stdext::exception&) {
    }
    if (doc) {
        readEverySetting(settings, doc);
        settings->setValue("fuzz-window-size", "800 600");
        settings->setList("fuzz-servers", {"a", "b"});
        settings->mergeNode("fuzz-node", doc);
        check(settings->save(), "the settings are saved");
        const ConfigPtr again(new Config);
        try {
            again->load(File);
        } catch (const stdext::exception&) {
            check(false, "saved settings load again");
        }
        // A file may hold a key twice (written by hand); a write replaces
        // the entry it finds, the reads then find the other.
        if (!doc->get("fuzz-window-size"))
            check(again->getValue("fuzz-window-size") == "800 600", "a saved value reads back");
        if (!doc->get("fuzz-servers"))
            check(again->getList("fuzz-servers") == std::vector<std::string>{"a", "b"}, "a saved list reads back");
    }
    settings->unload();
    fuzzresources::clearWriteDir();
    fuzzresources::endInput();
    return 0;
}

#pragma once

#include <framework/luaengine/luaobject.h>
#include <framework/qzml/declarations.h>

#include <string>
#include <vector>

class Config;
typedef stdext::shared_object_ptr<Config> ConfigPtr;

// A settings file: one QZML document whose top-level nodes are the settings,
// each tagged with its key and marked unique, so that writing a key again
// replaces it. A value setting holds its text; a list setting holds one
// anonymous child per element; a node setting holds a copy of a whole tree.
// Read deciphered and saved enciphered; the program interprets no key.
//
// After unload the object holds no document: reads give empty results and
// writes do nothing. Main thread only.
class Config : public LuaObject
{
public:
    Config();

    // Creates a missing file empty in the write directory, then parses it.
    // Read and parse errors throw; the file name is set either way and the
    // old document stays when the parse fails.
    bool load(const std::string& file);
    bool unload();
    bool save();

    // An empty key only removes an anonymous entry.
    void setValue(const std::string& key, const std::string& value);
    // An empty list removes the key.
    void setList(const std::string& key, const std::vector<std::string>& list);
    std::string getValue(const std::string& key);
    std::vector<std::string> getList(const std::string& key);
    bool exists(const std::string& key);
    void remove(const std::string& key);

    void setNode(const std::string& key, const QZMLNodePtr& node);
    // A copy of the node under the key; an existing node of the key is merged with it.
    void mergeNode(const std::string& key, const QZMLNodePtr& node);
    QZMLNodePtr getNode(const std::string& key);

    std::string getFileName() { return m_fileName; }

private:
    std::string m_fileName;
    QZMLDocumentPtr m_confsDoc;
};

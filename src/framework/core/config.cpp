#include "config.h"
#include "resourcemanager.h"

#include <framework/qzml/qzmldocument.h>

Config::Config() : m_confsDoc(QZMLDocument::create()) {}

bool Config::load(const std::string& file)
{
    m_fileName = file;
    if (!g_resources.fileExists(file))
        g_resources.createFile(file)->close();
    m_confsDoc = QZMLDocument::parse(file);
    return true;
}

bool Config::unload()
{
    if (m_fileName.empty() || !m_confsDoc)
        return false;
    m_confsDoc = nullptr;
    m_fileName.clear();
    return true;
}

bool Config::save()
{
    if (m_fileName.empty() || !m_confsDoc)
        return false;
    return m_confsDoc->save(m_fileName);
}

void Config::setValue(const std::string& key, const std::string& value)
{
    if (key.empty()) {
        remove(key);
        return;
    }
    if (m_confsDoc)
        m_confsDoc->addChild(QZMLNode::create(key, value));
}

void Config::setList(const std::string& key, const std::vector<std::string>& list)
{
    remove(key);
    if (list.empty() || !m_confsDoc)
        return;
    const QZMLNodePtr node = QZMLNode::create(key, true);
    for (const std::string& value : list)
        node->writeIn(value);
    m_confsDoc->addChild(node);
}

std::string Config::getValue(const std::string& key)
{
    const QZMLNodePtr node = getNode(key);
    return node ? node->value() : std::string();
}

std::vector<std::string> Config::getList(const std::string& key)
{
    std::vector<std::string> list;
    if (const QZMLNodePtr node = getNode(key))
        for (const QZMLNodePtr& child : node->children())
            list.push_back(child->value());
    return list;
}

bool Config::exists(const std::string& key)
{
    return getNode(key) != nullptr;
}

void Config::remove(const std::string& key)
{
    if (const QZMLNodePtr node = getNode(key))
        m_confsDoc->removeChild(node);
}

void Config::setNode(const std::string& key, const QZMLNodePtr& node)
{
    remove(key);
    mergeNode(key, node);
}

void Config::mergeNode(const std::string& key, const QZMLNodePtr& node)
{
    if (!m_confsDoc || !node)
        return;
    const QZMLNodePtr copy = node->clone();
    copy->setTag(key);
    copy->setUnique(true);
    m_confsDoc->addChild(copy);
}

QZMLNodePtr Config::getNode(const std::string& key)
{
    return m_confsDoc ? m_confsDoc->get(key) : nullptr;
}

#pragma once

#include "declarations.h"
#include "qzmlexception.h"

#include <framework/stdext/cast.h>
#include <framework/stdext/demangle.h>

#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

// One node of a description tree. Values stay as the raw text they were
// parsed or written as; the typed reads convert that text on each call.
class QZMLNode : public stdext::shared_object
{
public:
    // Nesting deeper than this is refused where trees come from outside (text
    // and script tables): the tree operations recurse once per level.
    enum { MaxDepth = 1000 };

    QZMLNode(const QZMLNode&) = delete;
    QZMLNode& operator=(const QZMLNode&) = delete;
    ~QZMLNode() override;

    static QZMLNodePtr create(const std::string& tag = "", bool unique = false);
    // A unique node holding the raw value.
    static QZMLNodePtr create(const std::string& tag, const std::string& value);
    // Without it a text literal would pick the bool form above.
    static QZMLNodePtr create(const std::string& tag, const char* value) { return create(tag, std::string(value)); }

    const std::string& tag() const { return m_tag; }
    const std::string& rawValue() const { return m_value; }
    const std::string& source() const { return m_source; }
    bool isUnique() const { return m_unique; }
    bool isNull() const { return m_null; }

    void setTag(const std::string& tag) { m_tag = tag; }
    void setValue(const std::string& value) { m_value = value; }
    void setSource(const std::string& source) { m_source = source; }
    void setUnique(bool unique) { m_unique = unique; }
    void setNull(bool null) { m_null = null; }

    // ---- lookups: null children are invisible to all but atIndex ----
    QZMLNodePtr get(const std::string& tag) const;
    QZMLNodePtr at(const std::string& tag) const;
    QZMLNodePtr atIndex(int index) const;
    QZMLNodeList children() const;
    bool hasChildren() const;
    // Every child, null ones included, in document order.
    const QZMLNodeList& allChildren() const { return m_children; }

    // ---- tree changes ----
    // A unique child replaces the first earlier sibling of its tag, in place,
    // merging the two when both have children, and drops any others.
    void addChild(const QZMLNodePtr& newChild);
    bool removeChild(const QZMLNodePtr& oldChild);
    bool replaceChild(const QZMLNodePtr& oldChild, const QZMLNodePtr& newChild);
    void copy(const QZMLNodePtr& node);
    void merge(const QZMLNodePtr& node);
    QZMLNodePtr clone() const;

    // ---- typed values ----
    template<typename T = std::string> T value() const;
    template<typename T = std::string> T valueAt(const std::string& tag) const;
    template<typename T> T valueAt(const std::string& tag, const T& def) const;
    std::string valueAt(const std::string& tag, const char* def) const { return valueAt(tag, std::string(def)); }

    template<typename T> void write(const T& v);
    template<typename T> void writeAt(const std::string& tag, const T& v);
    template<typename T> void writeIn(const T& v);

    virtual std::string emit();

protected:
    QZMLNode() = default;

private:
    friend class QZMLParser;

    // Adds many children to one node as addChild would, one after another,
    // but finds the sibling each one replaces through an index of their tags
    // instead of a search: a search per child would cost time growing with
    // the square of their number on wide nodes (a flat document of many
    // sections). The children live here until the batch ends; a replaced
    // sibling leaves an empty slot behind.
    class ChildBatch
    {
    public:
        explicit ChildBatch(const QZMLNodePtr& parent);
        ChildBatch(ChildBatch&&) = default;
        ChildBatch(const ChildBatch&) = delete;
        ChildBatch& operator=(const ChildBatch&) = delete;
        // Gives the children back to the parent.
        ~ChildBatch();

        void add(const QZMLNodePtr& child);
        const QZMLNodePtr& parent() const { return m_parent; }

    private:
        static constexpr std::size_t NoSlot = std::size_t(-1);
        struct Tag
        {
            std::vector<std::size_t> slots;
            std::size_t firstUnique = NoSlot;
        };

        QZMLNodePtr m_parent;
        QZMLNodeList m_slots;
        std::unordered_map<std::string, Tag> m_tags;
    };

    // What a child that takes the place of an earlier sibling of its tag
    // becomes before it moves in: unique, merged with the earlier one.
    static void prepareReplacement(const QZMLNodePtr& oldChild, const QZMLNodePtr& newChild);

    // The raw value with its quotes removed and escapes decoded, when quoted.
    std::string stringValue() const;
    [[noreturn]] void throwCastError(const std::string& typeName) const;

    QZMLNodeList m_children;
    std::string m_tag;
    std::string m_value;
    std::string m_source;
    bool m_unique = false;
    bool m_null = false;
};

template<typename T> T QZMLNode::value() const
{
    if constexpr (std::is_same_v<T, std::string>) {
        return stringValue();
    } else {
        T result = T();
        if (!stdext::cast(m_value, result))
            throwCastError(stdext::demangle_type<T>());
        return result;
    }
}

template<typename T> T QZMLNode::valueAt(const std::string& tag) const
{
    return at(tag)->template value<T>();
}

template<typename T> T QZMLNode::valueAt(const std::string& tag, const T& def) const
{
    if (QZMLNodePtr node = get(tag))
        return node->template value<T>();
    return def;
}

template<typename T> void QZMLNode::write(const T& v)
{
    m_value = stdext::safe_cast<std::string>(v);
}

template<typename T> void QZMLNode::writeAt(const std::string& tag, const T& v)
{
    QZMLNodePtr child = create(tag, true);
    child->write(v);
    addChild(child);
}

template<typename T> void QZMLNode::writeIn(const T& v)
{
    QZMLNodePtr child = create();
    child->write(v);
    addChild(child);
}

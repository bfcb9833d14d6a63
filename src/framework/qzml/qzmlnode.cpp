/*
 * Keeps the rules of the description tree: how nodes are found, added, merged, copied and torn
 * down. addChild and ChildBatch::add apply one replacement rule, through prepareReplacement, the
 * first by searching the siblings and the second by an index of tags; a change to the rule must go
 * into both. Copying, merging and cloning go through a batch, which borrows the parent's children
 * and returns them in its destructor. Clones are deep, so a merged tree shares no nodes with its
 * source.
 */
#include "qzmlnode.h"
#include "qzmlemitter.h"

#include <framework/stdext/string.h>

#include <algorithm>

QZMLNodePtr QZMLNode::create(const std::string& tag, bool unique)
{
    QZMLNodePtr node(new QZMLNode);
    node->setTag(tag);
    node->setUnique(unique);
    return node;
}

QZMLNodePtr QZMLNode::create(const std::string& tag, const std::string& value)
{
    QZMLNodePtr node(new QZMLNode);
    node->setTag(tag);
    node->setValue(value);
    node->setUnique(true);
    return node;
}

// A tree is torn down here level by level, not by one nested destructor
// call per level, so that no depth of tree can overflow the stack.
QZMLNode::~QZMLNode()
{
    QZMLNodeList pending = std::move(m_children);
    while (!pending.empty()) {
        QZMLNodePtr node = std::move(pending.back());
        pending.pop_back();
        // Only the last holder takes the children along; nodes still held
        // elsewhere keep theirs.
        if (node && node->ref_count() == 1) {
            for (QZMLNodePtr& child : node->m_children)
                pending.push_back(std::move(child));
            // With its list emptied, the node's own destructor at the end of this pass finds
            // nothing left to walk, so destructor calls do not nest with depth.
            node->m_children.clear();
        }
    }
}

QZMLNodePtr QZMLNode::get(const std::string& tag) const
{
    for (const QZMLNodePtr& child : m_children) {
        if (child->tag() == tag && !child->isNull())
            return child;
    }
    return nullptr;
}

QZMLNodePtr QZMLNode::at(const std::string& tag) const
{
    QZMLNodePtr node = get(tag);
    if (!node)
        throw QZMLException(*this, "child node with tag '" + tag + "' not found");
    return node;
}

// The index counts null children too: for children a, b (null), c, index 2 is c, whereas
// children() holds c at position 1.
QZMLNodePtr QZMLNode::atIndex(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_children.size())
        throw QZMLException(*this, "child node with index '" + std::to_string(index) + "' not found");
    return m_children[static_cast<std::size_t>(index)];
}

QZMLNodeList QZMLNode::children() const
{
    QZMLNodeList visible;
    visible.reserve(m_children.size());
    for (const QZMLNodePtr& child : m_children) {
        if (!child->isNull())
            visible.push_back(child);
    }
    return visible;
}

bool QZMLNode::hasChildren() const
{
    return std::any_of(m_children.begin(), m_children.end(), [](const QZMLNodePtr& child) { return !child->isNull(); });
}

void QZMLNode::addChild(const QZMLNodePtr& newChild)
{
    // Held here: the merge below may drop the caller's last other reference.
    const QZMLNodePtr child = newChild;
    // Untagged nodes, such as list items, are not matched with siblings, so they are appended in
    // order.
    if (!child->tag().empty()) {
        QZMLNodePtr oldChild;
        for (const QZMLNodePtr& node : m_children) {
            if (node->tag() == child->tag() && (node->isUnique() || child->isUnique())) {
                oldChild = node;
                break;
            }
        }
        if (oldChild) {
            prepareReplacement(oldChild, child);
            replaceChild(oldChild, child);
            std::erase_if(m_children,
                          [&child](const QZMLNodePtr& node) { return node != child && node->tag() == child->tag(); });
            return;
        }
    }
    m_children.push_back(child);
}

void QZMLNode::prepareReplacement(const QZMLNodePtr& oldChild, const QZMLNodePtr& newChild)
{
    newChild->setUnique(true);
    // The earlier node's children stay, in their order, with the new node's
    // children added over them.
    if (oldChild->hasChildren() && newChild->hasChildren()) {
        // Merging into a clone leaves the earlier node untouched for other holders, and copying
        // the result back keeps newChild the same object, which the caller may still hold.
        QZMLNodePtr merged = oldChild->clone();
        merged->merge(newChild);
        newChild->copy(merged);
    }
}

bool QZMLNode::removeChild(const QZMLNodePtr& oldChild)
{
    const auto it = std::find(m_children.begin(), m_children.end(), oldChild);
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    return true;
}

// Swaps in place without applying the tag rule, so a caller other than addChild can leave two
// unique siblings of one tag.
bool QZMLNode::replaceChild(const QZMLNodePtr& oldChild, const QZMLNodePtr& newChild)
{
    const auto it = std::find(m_children.begin(), m_children.end(), oldChild);
    if (it == m_children.end())
        return false;
    *it = newChild;
    return true;
}

void QZMLNode::copy(const QZMLNodePtr& node)
{
    // The source may be a child of this node, which clearing would destroy,
    // or this node itself, whose children clearing would lose.
    const QZMLNodePtr source = node;
    const QZMLNodeList sourceChildren = source->m_children;
    m_tag = source->tag();
    m_value = source->rawValue();
    m_unique = source->isUnique();
    m_null = source->isNull();
    m_source = source->source();
    m_children.clear();
    ChildBatch batch(static_self_cast<QZMLNode>());
    for (const QZMLNodePtr& child : sourceChildren)
        batch.add(child->clone());
}

// Takes over the source's children, tag and source text; this node's value and its unique and null
// flags stay as they were.
void QZMLNode::merge(const QZMLNodePtr& node)
{
    const QZMLNodePtr source = node;
    const QZMLNodeList sourceChildren = source->m_children;
    {
        ChildBatch batch(static_self_cast<QZMLNode>());
        for (const QZMLNodePtr& child : sourceChildren)
            batch.add(child->clone());
    }
    m_tag = source->tag();
    m_source = source->source();
}

QZMLNodePtr QZMLNode::clone() const
{
    QZMLNodePtr node = create();
    node->setTag(m_tag);
    node->setValue(m_value);
    node->setUnique(m_unique);
    node->setNull(m_null);
    node->setSource(m_source);
    ChildBatch batch(node);
    for (const QZMLNodePtr& child : m_children)
        batch.add(child->clone());
    return node;
}

// The children are moved out, so until the batch ends the parent looks childless, and a child
// added to it directly would be overwritten.
QZMLNode::ChildBatch::ChildBatch(const QZMLNodePtr& parent) : m_parent(parent), m_slots(std::move(parent->m_children))
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const QZMLNodePtr& child = m_slots[i];
        if (child->tag().empty())
            continue;
        Tag& entry = m_tags[child->tag()];
        entry.slots.push_back(i);
        if (child->isUnique() && entry.firstUnique == NoSlot)
            entry.firstUnique = i;
    }
}

QZMLNode::ChildBatch::~ChildBatch()
{
    // A batch that was moved from, as when the parser's vector of levels grows, has no parent and
    // gives nothing back.
    if (!m_parent)
        return;
    // Empty slots are dropped only now: the index stores positions, and erasing earlier would
    // shift the ones behind.
    std::erase(m_slots, nullptr);
    m_parent->m_children = std::move(m_slots);
}

void QZMLNode::ChildBatch::add(const QZMLNodePtr& child)
{
    if (!child->tag().empty()) {
        Tag& entry = m_tags[child->tag()];
        // The sibling addChild would find: the first of the tag when the new
        // child is unique, else the first unique one.
        const std::size_t old = entry.slots.empty() ? NoSlot
                                : child->isUnique() ? entry.slots.front()
                                                    : entry.firstUnique;
        if (old != NoSlot) {
            prepareReplacement(m_slots[old], child);
            // With tag a at slots 0 and 2, a unique a takes slot 0, slot 2 becomes null and the
            // index then lists 0 alone, so the next unique a replaces the new node.
            m_slots[old] = child;
            for (std::size_t slot : entry.slots) {
                if (slot != old)
                    m_slots[slot] = nullptr;
            }
            entry.slots.assign(1, old);
            entry.firstUnique = old;
            return;
        }
        entry.slots.push_back(m_slots.size());
        // A unique child gets here only as the first of its tag, since otherwise it would have
        // replaced one, so no earlier unique slot is overwritten.
        if (child->isUnique())
            entry.firstUnique = m_slots.size();
    }
    m_slots.push_back(child);
}

std::string QZMLNode::emit()
{
    return QZMLEmitter::emitNode(*this, 0);
}

std::string QZMLNode::stringValue() const
{
    if (m_value.empty() || m_value.front() != '"' || m_value.back() != '"')
        return m_value;
    // A lone quote mark is both first and last character; it counts as an empty string, since size
    // minus 2 would wrap around.
    std::string text = m_value.size() > 1 ? m_value.substr(1, m_value.size() - 2) : std::string();
    stdext::replace_all(text, "\\\\", "\\");
    stdext::replace_all(text, "\\\"", "\"");
    stdext::replace_all(text, "\\t", "\t");
    stdext::replace_all(text, "\\n", "\n");
    stdext::replace_all(text, "\\'", "'");
    return text;
}

void QZMLNode::throwCastError(const std::string& typeName) const
{
    throw QZMLException(*this, "failed to cast node value '" + m_value + "' to type '" + typeName + "'");
}

/*
 * Turns one item node into an ItemType by walking its attribute list: each attribute is a kind
 * byte, a 16-bit length and a payload, and a repeated attribute overwrites the earlier value.
 */
#include "itemtype.h"

#include <framework/core/binarytree.h>

void ItemType::unserialize(const BinaryTreePtr& node, const ServerIdMapper& mapServerId)
{
    m_null = false;
    m_category = static_cast<ItemCategory>(node->getU8());
    node->getU32(); // flags
    while (node->canRead()) {
        const uint8 kind = node->getU8();
        // The end marks carry no length, so this test has to come before the length is read.
        if (kind == 0 || kind == 0xFF)
            break;
        const uint16 length = node->getU16();
        // The ids and the writable mark have fixed payloads: their length
        // fields are not trusted.
        switch (kind) {
        case ItemTypeAttrServerId:
            m_serverId = mapServerId(node->getU16());
            break;
        case ItemTypeAttrClientId:
            m_clientId = node->getU16();
            break;
        case ItemTypeAttrName:
            m_name = node->getString(length);
            break;
        case ItemTypeAttrWritable:
            m_writable = true;
            break;
        default:
            node->skip(length);
            break;
        }
    }
}

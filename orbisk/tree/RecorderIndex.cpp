/*
 * Keeps three hash maps from MAC, address-and-port and serial keys to recorder nodes, and a fourth
 * from each indexed node to the keys it was filed under. When a node's fields have changed, Update
 * has Remove take it out by those stored keys, since the node itself no longer shows the old ones,
 * and then files it anew. The lookups build their keys in the same way and return copies of the
 * lists, empty when nothing matches. A node must be removed before it is deleted, as the maps hold
 * bare pointers.
 */
#include "framework/Framework.h"

#include "orbisk/tree/RecorderIndex.h"

#include "orbisk/ItemInfo.h"
#include "orbisk/tree/TreeItem.h"

#include <algorithm>

namespace {

uint64_t MacKey(const uint8_t mac[6])
{
    uint64_t key = 0;
    for (int i = 0; i < 6; ++i)
        key = key << 8 | mac[i];
    return key;
}

// The IP fills the upper 32 bits and the port the lower: IP 0x0A000001 with port 80 gives
// 0x0A00000100000050.
uint64_t AddressKey(uint32_t ip, uint32_t port)
{
    return uint64_t(ip) << 32 | port;
}

std::string SerialKey(const char* serial, size_t size)
{
    return std::string(serial, FieldLength(serial, size));
}

}  // namespace

void CRecorderIndex::Drop(NumberMap& map, uint64_t key, CTreeItem* node)
{
    auto found = map.find(key);
    if (found == map.end())
        return;
    std::vector<CTreeItem*>& nodes = found->second;
    nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
    if (nodes.empty())
        map.erase(found);
}

void CRecorderIndex::Remove(CTreeItem* node)
{
    auto found = m_keys.find(node);
    if (found == m_keys.end())
        return;
    Drop(m_byMac, found->second.mac, node);
    Drop(m_byAddress, found->second.address, node);
    auto serial = m_bySerial.find(found->second.serial);
    if (serial != m_bySerial.end()) {
        std::vector<CTreeItem*>& nodes = serial->second;
        nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
        if (nodes.empty())
            m_bySerial.erase(serial);
    }
    m_keys.erase(found);
}

void CRecorderIndex::Update(CTreeItem* node)
{
    if (!node || !node->data)
        return;
    const CItemInfo* data = node->data;
    tagKeys keys{MacKey(data->mac), AddressKey(data->ip, data->port3), SerialKey(data->serial, sizeof data->serial)};
    auto found = m_keys.find(node);
    if (found != m_keys.end()) {
        // Unchanged keys end the call without touching the maps. A node that has become a folder
        // goes on to Remove and is not filed again.
        const tagKeys& old = found->second;
        if (!data->folder && old.mac == keys.mac && old.address == keys.address && old.serial == keys.serial)
            return;
        Remove(node);
    }
    if (data->folder)
        return;
    m_byMac[keys.mac].push_back(node);
    m_byAddress[keys.address].push_back(node);
    m_bySerial[keys.serial].push_back(node);
    m_keys.emplace(node, std::move(keys));
}

void CRecorderIndex::Clear()
{
    m_keys.clear();
    m_byMac.clear();
    m_byAddress.clear();
    m_bySerial.clear();
}

std::vector<CTreeItem*> CRecorderIndex::ByMac(const uint8_t mac[6]) const
{
    auto found = m_byMac.find(MacKey(mac));
    return found == m_byMac.end() ? std::vector<CTreeItem*>() : found->second;
}

std::vector<CTreeItem*> CRecorderIndex::ByAddress(uint32_t ip, uint32_t port) const
{
    auto found = m_byAddress.find(AddressKey(ip, port));
    return found == m_byAddress.end() ? std::vector<CTreeItem*>() : found->second;
}

std::vector<CTreeItem*> CRecorderIndex::BySerial(const char* serial, size_t size) const
{
    auto found = m_bySerial.find(SerialKey(serial, size));
    return found == m_bySerial.end() ? std::vector<CTreeItem*>() : found->second;
}

// The site tree's index of its recorder nodes by MAC, by address and
// settings port, and by serial, so that a discovery answer or a
// registration-server result finds its node without a walk of the whole
// tree. The tree keeps it in step as it adds, changes and removes nodes;
// a lookup gives candidates, which the caller checks against the node's
// current fields and orders by their place in the tree.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CTreeItem;

class CRecorderIndex {
public:
    // Adds a node (or takes its changed fields): every node that is not a
    // folder is indexed.
    void Update(CTreeItem* node);
    void Remove(CTreeItem* node);
    void Clear();
    size_t Size() const { return m_keys.size(); }

    // Nodes indexed under these keys, in no order.
    std::vector<CTreeItem*> ByMac(const uint8_t mac[6]) const;
    std::vector<CTreeItem*> ByAddress(uint32_t ip, uint32_t port) const;
    std::vector<CTreeItem*> BySerial(const char* serial, size_t size) const;

private:
    struct tagKeys {
        uint64_t mac;
        uint64_t address;
        std::string serial;
    };
    typedef std::unordered_map<uint64_t, std::vector<CTreeItem*>> NumberMap;
    static void Drop(NumberMap& map, uint64_t key, CTreeItem* node);

    std::unordered_map<CTreeItem*, tagKeys> m_keys;
    NumberMap m_byMac;
    NumberMap m_byAddress;
    std::unordered_map<std::string, std::vector<CTreeItem*>> m_bySerial;
};

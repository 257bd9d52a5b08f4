// CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>: a hash map walked with POSITION
// (GetStartPosition, GetNextAssoc) in no particular order. GetNextAssoc
// moves past an entry before handing it out, so the entry just handed out
// may be removed while walking. Running out of memory throws
// CMemoryException*.
#pragma once

#include "framework/data/Exception.h"
#include "framework/data/Position.h"
#include "framework/data/String.h"

#include <functional>
#include <new>
#include <type_traits>
#include <vector>

// Hash values of keys; give an overload for a key type of your own.
inline UINT HashKey(LPCSTR key)
{
    UINT hash = 0;
    // Multiplies by 33 and adds the next byte: "ab" gives 97 * 33 + 98 = 3299. A null key hashes
    // like an empty one, and the unsigned sum simply wraps on long keys.
    for (const char* p = key ? key : ""; *p; ++p)
        hash = (hash << 5) + hash + static_cast<unsigned char>(*p);
    return hash;
}

inline UINT HashKey(const CString& key)
{
    // Forwarding keeps the hash of a CString equal to that of the same characters passed as
    // LPCSTR.
    return HashKey(static_cast<LPCSTR>(key));
}

template <class KEY>
UINT HashKey(const KEY& key)
{
    // Heap addresses are usually aligned, so their low four bits say little; 0x1230 hashes to
    // 0x123.
    if constexpr (std::is_pointer_v<KEY>)
        return static_cast<UINT>(reinterpret_cast<UINT_PTR>(key) >> 4);
    else if constexpr (std::is_integral_v<KEY> || std::is_enum_v<KEY>)
        return static_cast<UINT>(key);
    else
        return static_cast<UINT>(std::hash<KEY>{}(key));
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
    struct CAssoc {
        CAssoc* pNext;
        // The full hash, not the bucket index. It lets Rehash move entries without hashing keys
        // again, and spares most key comparisons within a chain.
        UINT nHashValue;
        KEY key;
        VALUE value;
    };

public:
    explicit CMap(INT_PTR blockSize = 10) { (void)blockSize; }
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        const CAssoc* assoc = Find(key);
        if (!assoc)
            return FALSE;
        // Written only on a hit; after FALSE the caller's variable still has its old content.
        value = assoc->value;
        return TRUE;
    }

    // The value of key, added value-initialised when it is new.
    VALUE& operator[](ARG_KEY key)
    {
        if (CAssoc* assoc = Find(key))
            return assoc->value;
        // Insert does not look for duplicates, so the failed Find before it is what keeps keys
        // unique.
        return Insert(key)->value;
    }

    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        const UINT hash = HashKey(key);
        // Walks the links rather than the entries, so that unlinking the first entry of a chain
        // needs no special case.
        for (CAssoc** link = &m_buckets[hash % m_buckets.size()]; *link; link = &(*link)->pNext) {
            if ((*link)->nHashValue == hash && (*link)->key == key) {
                CAssoc* gone = *link;
                *link = gone->pNext;
                delete gone;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }

    void RemoveAll()
    {
        for (CAssoc*& head : m_buckets) {
            while (head) {
                CAssoc* next = head->pNext;
                delete head;
                head = next;
            }
        }
        // The emptied buckets stay allocated, so a refilled map keeps its table size.
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return Pos(FirstFrom(0)); }

    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const
    {
        const CAssoc* assoc = reinterpret_cast<const CAssoc*>(pos);
        key = assoc->key;
        value = assoc->value;
        // At the end of a chain the walk resumes in the bucket after it: hash 20 in 17 buckets
        // sits in bucket 3, so the scan goes on from 4. Adding a key during a walk may rehash,
        // which changes the buckets and can make the walk skip or repeat entries.
        pos = Pos(assoc->pNext ? assoc->pNext : FirstFrom(assoc->nHashValue % m_buckets.size() + 1));
    }

    UINT GetHashTableSize() const { return static_cast<UINT>(m_buckets.size()); }

    // Sets the bucket count; the entries stay.
    void InitHashTable(UINT hashSize, BOOL allocNow = TRUE)
    {
        (void)allocNow;
        Rehash(hashSize ? hashSize : kDefaultBuckets);
    }

private:
    static constexpr UINT kDefaultBuckets = 17;

    static POSITION Pos(const CAssoc* assoc) { return reinterpret_cast<POSITION>(const_cast<CAssoc*>(assoc)); }

    CAssoc* FirstFrom(size_t bucket) const
    {
        for (; bucket < m_buckets.size(); ++bucket) {
            if (m_buckets[bucket])
                return m_buckets[bucket];
        }
        return nullptr;
    }

    CAssoc* Find(ARG_KEY key) const
    {
        if (m_buckets.empty())
            return nullptr;
        const UINT hash = HashKey(key);
        for (CAssoc* assoc = m_buckets[hash % m_buckets.size()]; assoc; assoc = assoc->pNext) {
            if (assoc->nHashValue == hash && assoc->key == key)
                return assoc;
        }
        return nullptr;
    }

    CAssoc* Insert(ARG_KEY key)
    {
        // Growth comes before the bucket is chosen, since it changes the index. The table grows at
        // two entries per bucket on average: with 17 buckets, the insertion that finds 34 entries
        // first enlarges it to 17 * 4 + 1 = 69.
        if (m_buckets.empty())
            Rehash(kDefaultBuckets);
        else if (static_cast<size_t>(m_nCount) >= m_buckets.size() * 2)
            Rehash(static_cast<UINT>(m_buckets.size() * 4 + 1));
        const UINT hash = HashKey(key);
        CAssoc* assoc;
        try {
            // The entry is complete before it is linked, so a failure here leaves the chains and
            // the count untouched.
            assoc = new CAssoc{nullptr, hash, KEY(key), VALUE()};
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
        CAssoc*& head = m_buckets[hash % m_buckets.size()];
        assoc->pNext = head;
        head = assoc;
        ++m_nCount;
        return assoc;
    }

    void Rehash(UINT bucketCount)
    {
        // The new table is allocated before any entry moves, so running out of memory leaves the
        // map as it was.
        std::vector<CAssoc*> buckets;
        try {
            buckets.assign(bucketCount, nullptr);
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
        for (CAssoc* head : m_buckets) {
            while (head) {
                CAssoc* next = head->pNext;
                // Entries are relinked, not copied: references to values from operator[] survive a
                // rehash, though the order within a chain may change.
                CAssoc*& target = buckets[head->nHashValue % bucketCount];
                head->pNext = target;
                target = head;
                head = next;
            }
        }
        m_buckets.swap(buckets);
    }

    // Empty until the first insertion or InitHashTable, so Find and RemoveKey test for that before
    // taking a remainder by its size.
    std::vector<CAssoc*> m_buckets;
    INT_PTR m_nCount = 0;
};

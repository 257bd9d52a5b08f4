// CList<TYPE, ARG_TYPE>: a doubly-linked list walked with POSITION.
// Positions stay valid until their own element is removed. Running out of
// memory throws CMemoryException*. The operations that take an element
// (GetHead, RemoveTail, GetAt, ...) need a non-empty list or a valid
// position.
#pragma once

#include "framework/data/Exception.h"
#include "framework/data/Position.h"

#include <new>
#include <utility>

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    explicit CList(INT_PTR blockSize = 10) { (void)blockSize; }
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return m_pHead->data; }
    const TYPE& GetHead() const { return m_pHead->data; }
    TYPE& GetTail() { return m_pTail->data; }
    const TYPE& GetTail() const { return m_pTail->data; }

    TYPE RemoveHead()
    {
        CNode* node = m_pHead;
        TYPE value(std::move(node->data));
        RemoveAt(Pos(node));
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* node = m_pTail;
        TYPE value(std::move(node->data));
        RemoveAt(Pos(node));
        return value;
    }

    POSITION AddHead(ARG_TYPE value) { return InsertBefore(GetHeadPosition(), value); }
    POSITION AddTail(ARG_TYPE value) { return InsertAfter(GetTailPosition(), value); }
    void AddHead(const CList* other)
    {
        // Walk backwards so that the other list keeps its order in front.
        for (POSITION pos = other->GetTailPosition(); pos;)
            AddHead(other->GetPrev(pos));
    }
    void AddTail(const CList* other)
    {
        for (POSITION pos = other->GetHeadPosition(); pos;)
            AddTail(other->GetNext(pos));
    }

    void RemoveAll()
    {
        while (m_pHead) {
            CNode* next = m_pHead->pNext;
            delete m_pHead;
            m_pHead = next;
        }
        m_pTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return Pos(m_pHead); }
    POSITION GetTailPosition() const { return Pos(m_pTail); }

    // The element at pos; pos moves to the next (or previous) one.
    TYPE& GetNext(POSITION& pos)
    {
        CNode* node = Node(pos);
        pos = Pos(node->pNext);
        return node->data;
    }
    const TYPE& GetNext(POSITION& pos) const
    {
        CNode* node = Node(pos);
        pos = Pos(node->pNext);
        return node->data;
    }
    TYPE& GetPrev(POSITION& pos)
    {
        CNode* node = Node(pos);
        pos = Pos(node->pPrev);
        return node->data;
    }
    const TYPE& GetPrev(POSITION& pos) const
    {
        CNode* node = Node(pos);
        pos = Pos(node->pPrev);
        return node->data;
    }

    TYPE& GetAt(POSITION pos) { return Node(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return Node(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE value) { Node(pos)->data = value; }

    void RemoveAt(POSITION pos)
    {
        CNode* node = Node(pos);
        (node->pPrev ? node->pPrev->pNext : m_pHead) = node->pNext;
        (node->pNext ? node->pNext->pPrev : m_pTail) = node->pPrev;
        delete node;
        --m_nCount;
    }

    // A null position inserts at the head (InsertBefore) or tail
    // (InsertAfter).
    POSITION InsertBefore(POSITION pos, ARG_TYPE value)
    {
        CNode* next = pos ? Node(pos) : m_pHead;
        CNode* prev = next ? next->pPrev : nullptr;
        return Link(NewNode(value), prev, next);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE value)
    {
        CNode* prev = pos ? Node(pos) : m_pTail;
        CNode* next = prev ? prev->pNext : nullptr;
        return Link(NewNode(value), prev, next);
    }

    // The first element equal to value after startAfter (from the head
    // when null), or null.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const
    {
        for (CNode* node = startAfter ? Node(startAfter)->pNext : m_pHead; node; node = node->pNext) {
            if (node->data == value)
                return Pos(node);
        }
        return nullptr;
    }

    // The position of the index-th element, or null.
    POSITION FindIndex(INT_PTR index) const
    {
        if (index < 0 || index >= m_nCount)
            return nullptr;
        CNode* node = m_pHead;
        while (index-- > 0)
            node = node->pNext;
        return Pos(node);
    }

private:
    static POSITION Pos(CNode* node) { return reinterpret_cast<POSITION>(node); }
    static CNode* Node(POSITION pos) { return reinterpret_cast<CNode*>(pos); }

    static CNode* NewNode(ARG_TYPE value)
    {
        try {
            return new CNode{nullptr, nullptr, TYPE(value)};
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }

    POSITION Link(CNode* node, CNode* prev, CNode* next)
    {
        node->pPrev = prev;
        node->pNext = next;
        (prev ? prev->pNext : m_pHead) = node;
        (next ? next->pPrev : m_pTail) = node;
        ++m_nCount;
        return Pos(node);
    }

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

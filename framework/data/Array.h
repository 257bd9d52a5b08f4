// CArray<TYPE, ARG_TYPE>: a growable array. New elements start
// value-initialised (zero for numbers and pointers). Running out of memory,
// or asking for a negative size, throws CMemoryException*. Indexes given
// to GetAt, SetAt, ElementAt and operator[] must lie inside the array.
#pragma once

#include "framework/data/Exception.h"

#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // growBy is accepted for compatibility; growth is geometric anyway.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1)
    {
        (void)growBy;
        if (newSize < 0)
            AfxThrowMemoryException();
        Guarded([&] { m_data.resize(static_cast<size_t>(newSize)); });
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR index) const { return m_data[static_cast<size_t>(index)]; }
    TYPE& GetAt(INT_PTR index) { return m_data[static_cast<size_t>(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE value) { m_data[static_cast<size_t>(index)] = value; }
    TYPE& ElementAt(INT_PTR index) { return m_data[static_cast<size_t>(index)]; }
    const TYPE& ElementAt(INT_PTR index) const { return m_data[static_cast<size_t>(index)]; }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }

    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }

    // Grows the array as needed to hold index.
    void SetAtGrow(INT_PTR index, ARG_TYPE value)
    {
        if (index < 0)
            AfxThrowMemoryException();
        TYPE copy(value);  // value may be an element that growing moves
        if (index >= GetSize())
            SetSize(index + 1);
        m_data[static_cast<size_t>(index)] = std::move(copy);
    }

    // The index of the new element.
    INT_PTR Add(ARG_TYPE value)
    {
        Guarded([&] { m_data.push_back(value); });
        return GetSize() - 1;
    }

    // The index of the first appended element.
    INT_PTR Append(const CArray& other)
    {
        const INT_PTR first = GetSize();
        if (&other == this) {
            std::vector<TYPE> copy(m_data);
            Guarded([&] { m_data.insert(m_data.end(), copy.begin(), copy.end()); });
        } else {
            Guarded([&] { m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end()); });
        }
        return first;
    }

    void Copy(const CArray& other)
    {
        if (&other != this)
            Guarded([&] { m_data = other.m_data; });
    }

    // Inserts count copies of value at index; an index past the end first
    // grows the array to it.
    void InsertAt(INT_PTR index, ARG_TYPE value, INT_PTR count = 1)
    {
        if (index < 0 || count < 0)
            AfxThrowMemoryException();
        TYPE copy(value);
        if (index > GetSize())
            SetSize(index);
        Guarded([&] { m_data.insert(m_data.begin() + index, static_cast<size_t>(count), copy); });
    }

    void InsertAt(INT_PTR startIndex, const CArray* other)
    {
        if (startIndex < 0)
            AfxThrowMemoryException();
        const std::vector<TYPE> copy(other->m_data);
        if (startIndex > GetSize())
            SetSize(startIndex);
        Guarded([&] { m_data.insert(m_data.begin() + startIndex, copy.begin(), copy.end()); });
    }

    // Removes up to count elements from index; what lies outside is kept.
    void RemoveAt(INT_PTR index, INT_PTR count = 1)
    {
        if (index < 0 || index >= GetSize() || count <= 0)
            return;
        const INT_PTR end = (count > GetSize() - index) ? GetSize() : index + count;
        m_data.erase(m_data.begin() + index, m_data.begin() + end);
    }

private:
    template <class Fn>
    static void Guarded(Fn&& change)
    {
        try {
            change();
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        } catch (const std::length_error&) {
            AfxThrowMemoryException();
        }
    }

    std::vector<TYPE> m_data;
};

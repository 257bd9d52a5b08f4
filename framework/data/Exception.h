// Exceptions are thrown as pointers to heap objects (throw new
// CFileException(...)); whoever catches one calls Delete() on it. The
// TRY/CATCH macros delete the caught exception at END_CATCH themselves,
// unless the handler passes it on with THROW_LAST().
#pragma once

#include "framework/data/Object.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)

public:
    // autoDelete FALSE for an exception object that is not on the heap.
    explicit CException(BOOL autoDelete = TRUE);

    // Frees the exception unless it is a static one or a CATCH block still
    // holds it (which then frees it when the block ends).
    void Delete();

    // The text for the operator; FALSE when there is none.
    virtual BOOL GetErrorMessage(LPSTR buffer, UINT maxLength, PUINT helpContext = nullptr);
    // Shows the text in the application's message box (or messageId's
    // string when there is none) and returns the box's result.
    virtual int ReportError(UINT type = MB_OK, UINT messageId = 0);

protected:
    BOOL m_bAutoDelete;
};

// Thrown when memory runs out; one static object serves every throw.
class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)

public:
    CMemoryException();
    explicit CMemoryException(BOOL autoDelete);
    BOOL GetErrorMessage(LPSTR buffer, UINT maxLength, PUINT helpContext = nullptr) override;
};

[[noreturn]] void AfxThrowMemoryException();

// The block that a CATCH handler runs in: deletes the exception when the
// handler ends, unless it is thrown on.
class CExceptionHandlerScope {
public:
    explicit CExceptionHandlerScope(CException* exception);
    ~CExceptionHandlerScope();
    CExceptionHandlerScope(const CExceptionHandlerScope&) = delete;
    CExceptionHandlerScope& operator=(const CExceptionHandlerScope&) = delete;

    void Keep() { m_bKeep = true; }
    static bool Holds(const CException* exception);

private:
    CException* m_pException;
    CExceptionHandlerScope* m_pOuter;
    bool m_bKeep = false;
};

#define TRY try
#define CATCH(class_name, e) \
    catch (class_name * e)   \
    {                        \
        CExceptionHandlerScope afxHandlerScope_(e);
#define AND_CATCH(class_name, e) \
    }                            \
    catch (class_name * e)       \
    {                            \
        CExceptionHandlerScope afxHandlerScope_(e);
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) AND_CATCH(CException, e)
#define END_CATCH_ALL END_CATCH
#define THROW(e) throw e
#define THROW_LAST()             \
    do {                         \
        afxHandlerScope_.Keep(); \
        throw;                   \
    } while (0)

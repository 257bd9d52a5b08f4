/*
 * Exercises the framework's exceptions, which are thrown as pointers: who frees them, which
 * handler gets them and what they report. The macro tests throw a counted exception and read the
 * live count inside and after the handler, so ownership shows as 1 and then 0. Where plain try and
 * catch are used instead, the handler has to call Delete itself. The rest covers the static memory
 * and resource exceptions, the mapping of system errors to causes, and message text cut to the
 * caller's buffer.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

namespace {

// Counts its live objects, so a test sees exactly when one is freed.
class CCountedException : public CException {
public:
    CCountedException() { ++s_live; }
    ~CCountedException() override { --s_live; }
    // Shared by the tests here, so each must bring it back to 0 or the exact counts of the next
    // one fail.
    static int s_live;
};
int CCountedException::s_live = 0;

TEST(ExceptionMacros, CatchBlockFreesTheExceptionWhenItEnds)
{
    bool caught = false;
    TRY
    {
        throw new CCountedException;
    }
    CATCH(CCountedException, e)
    {
        caught = true;
        EXPECT_EQ(CCountedException::s_live, 1);
        // The class declares no runtime class of its own, so the check asks for its base.
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
    }
    END_CATCH
    EXPECT_TRUE(caught);
    EXPECT_EQ(CCountedException::s_live, 0);
}

TEST(ExceptionMacros, DeleteInsideACatchBlockFreesOnlyOnce)
{
    TRY
    {
        throw new CCountedException;
    }
    CATCH(CCountedException, e)
    {
        // Delete inside the block leaves the object alive until END_CATCH. A second run of the
        // destructor there would leave the count at -1 instead of 0.
        e->Delete();
        EXPECT_EQ(CCountedException::s_live, 1);  // still usable until the block ends
    }
    END_CATCH
    EXPECT_EQ(CCountedException::s_live, 0);
}

TEST(ExceptionMacros, PicksTheMatchingHandlerAndPassesOthersOn)
{
    int handler = 0;
    TRY
    {
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, "x.bin");
    }
    // Placed before the matching handler, so a macro that ignored the class would stop here and
    // leave 1.
    CATCH(CMemoryException, e)
    {
        handler = 1;
    }
    AND_CATCH(CFileException, e)
    {
        handler = 2;
        EXPECT_EQ(e->m_cause, CFileException::diskFull);
        EXPECT_STREQ(e->m_strFileName, "x.bin");
    }
    END_CATCH
    EXPECT_EQ(handler, 2);
}

TEST(ExceptionMacros, ThrowLastHandsTheSameExceptionToTheOuterHandler)
{
    CException* inner = nullptr;
    CException* outer = nullptr;
    TRY
    {
        TRY
        {
            throw new CCountedException;
        }
        CATCH_ALL(e)
        {
            inner = e;
            // The inner block ends by rethrowing, so its cleanup must not free the object: the
            // outer handler still expects a live count of 1.
            THROW_LAST();
        }
        END_CATCH_ALL
    }
    CATCH_ALL(e)
    {
        outer = e;
        EXPECT_EQ(CCountedException::s_live, 1);
    }
    END_CATCH_ALL
    EXPECT_EQ(inner, outer);
    // By now both pointers dangle; they are compared above but not followed.
    EXPECT_EQ(CCountedException::s_live, 0);
}

TEST(Exceptions, MemoryExceptionIsStaticAndSurvivesDelete)
{
    CMemoryException* first = nullptr;
    CMemoryException* second = nullptr;
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        first = e;
        // The object is static, so Delete must leave it usable: the second throw hands out the
        // same address and its message still reads correctly.
        e->Delete();
    }
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        second = e;
        char text[64];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof(text)));
        EXPECT_STREQ(text, "Out of memory.");
        e->Delete();
    }
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
}

struct OsErrorCase {
    LONG osError;
    int cause;
};

class FileExceptionCause : public ::testing::TestWithParam<OsErrorCase> {};

TEST_P(FileExceptionCause, MapsSystemErrors)
{
    EXPECT_EQ(CFileException::OsErrorToException(GetParam().osError), GetParam().cause);
}

// Besides the direct pairs, the last two rows hold the edges: success maps to none, and an error
// without a cause of its own falls back to genericException.
INSTANTIATE_TEST_SUITE_P(Table, FileExceptionCause,
    ::testing::Values(OsErrorCase{ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
                      OsErrorCase{ERROR_PATH_NOT_FOUND, CFileException::badPath},
                      OsErrorCase{ERROR_ACCESS_DENIED, CFileException::accessDenied},
                      OsErrorCase{ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
                      OsErrorCase{ERROR_DISK_FULL, CFileException::diskFull},
                      OsErrorCase{ERROR_HANDLE_EOF, CFileException::endOfFile},
                      OsErrorCase{ERROR_INVALID_HANDLE, CFileException::invalidFile},
                      OsErrorCase{NO_ERROR, CFileException::none},
                      OsErrorCase{ERROR_NOT_ENOUGH_MEMORY, CFileException::genericException}));

TEST(Exceptions, FileExceptionNamesTheFileInItsMessage)
{
    CFileException e(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, "C:\\data\\site.info");
    char text[128];
    EXPECT_TRUE(e.GetErrorMessage(text, sizeof(text)));
    EXPECT_STREQ(text, "C:\\data\\site.info was not found.");
    char tiny[8];
    // Eight bytes hold "C:\data" and the terminator. A cut message still counts as success.
    EXPECT_TRUE(e.GetErrorMessage(tiny, sizeof(tiny)));
    EXPECT_EQ(strlen(tiny), 7u);  // cut, never overrun
}

TEST(Exceptions, ResourceExceptionIsCaughtByItsClassAndNamesItself)
{
    bool caught = false;
    CResourceException* thrown = nullptr;
    TRY {
        AfxThrowResourceException();
    }
    CATCH(CMemoryException, e) {
        ADD_FAILURE() << "not a memory exception";
    }
    AND_CATCH(CResourceException, e) {
        caught = true;
        thrown = e;
        char text[128] = {};
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof(text)));
        EXPECT_STREQ(text, "A required resource was unavailable.");
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
    }
    END_CATCH
    EXPECT_TRUE(caught);
    // The same static object again, untouched by the handler's delete.
    TRY {
        AfxThrowResourceException();
    }
    CATCH(CResourceException, e) {
        // The first END_CATCH has already run its cleanup on this address, so getting it again
        // shows that the cleanup spares static exceptions.
        EXPECT_EQ(e, thrown);
    }
    END_CATCH
}

}  // namespace

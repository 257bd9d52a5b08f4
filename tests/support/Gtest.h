// GoogleTest for both builds. Debian's libgtest was built for Linux; under
// wineg++ the compiler predefines the Windows macros, which would make the
// header expect a Windows build of the library, so they are hidden here.
#pragma once

#pragma push_macro("_WIN32")
#pragma push_macro("WIN32")
#pragma push_macro("_WIN64")
#pragma push_macro("WIN64")
#undef _WIN32
#undef WIN32
#undef _WIN64
#undef WIN64
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#pragma pop_macro("WIN64")
#pragma pop_macro("_WIN64")
#pragma pop_macro("WIN32")
#pragma pop_macro("_WIN32")

#include "framework/Framework.h"

#include "moravel/windows/DstConfig.h"

#include <vector>

#include "moravel/windows/SystemHelpers.h"
#include "moravel/windows/TimeZone.h"

namespace {

// A hundred rule lines and a zone line fit many times over.
constexpr size_t kMaxDstFile = 1 << 20;

}  // namespace

int ReadDstConfig(LPCSTR installDir)
{
    ClearDstConfig();
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(JoinPath(installDir, "dst.cfg"), bytes, kMaxDstFile))
        return -1;
    return ParseDstConfig(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

/*
 * Computes tree geometry, sibling order, drop permission and label cuts purely from the arguments.
 * TreeLineX and TreeLineY repeat the centre formulas of ExpandBoxAt, so a change to one must be
 * made in both or the lines miss the boxes.
 */
#include "orbisk/tree/TreeRules.h"

#include <cstring>

CExpandBox ExpandBoxAt(int level, int imageWidth, int imageHeight, int rowLeft, int rowTop, int rowBottom)
{
    const int half = imageWidth / 2;
    CExpandBox box;
    box.width = half + 3;
    box.height = imageHeight / 2 + 3;
    // With level 1, 16 x 16 images and a row from 0 to 16 starting at x 0, the centre is (8, 8)
    // and the 11-pixel box starts at (3, 3).
    box.centreX = level * imageWidth + rowLeft - half;
    box.centreY = rowTop + (rowBottom - imageHeight - rowTop) / 2 + half;
    box.left = box.centreX - box.width / 2;
    box.top = box.centreY - box.height / 2;
    return box;
}

int TreeLineX(int level, int imageWidth, int rowLeft)
{
    return level * imageWidth + rowLeft - imageWidth / 2;
}

int TreeLineY(int imageWidth, int imageHeight, int rowTop, int rowBottom)
{
    return imageWidth / 2 + (rowBottom - imageHeight - rowTop) / 2 + rowTop;
}

bool SiblingLess(bool aFolder, const char* a, bool bFolder, const char* b)
{
    // The order of the texts prefixed "a" for folders and "z" for the rest.
    if (aFolder != bFolder)
        return aFolder;
    return std::strcmp(a, b) < 0;
}

bool DropAllowed(bool threeRoots, bool sourceIsFolder, TreeRootKind rs, TreeRootKind rt)
{
    using R = TreeRootKind;
    if (!threeRoots)
        return !(sourceIsFolder && rs == R::kUser && rt == R::kLan);
    if (sourceIsFolder) {
        if (rs == R::kUser)
            return rt != R::kLan && rt != R::kRegServer;
        // A folder from kLan or kOther may go under any root.
        return rs != R::kRegServer;
    }
    switch (rs) {
    case R::kUser:
    case R::kLan:
        return rt != R::kRegServer;
    case R::kRegServer:
        return rt == R::kUser;
    case R::kOther:
        break;
    }
    return false;
}

std::string TrimTextToWidth(const std::string& text, int width, int offset,
                            const std::function<int(const std::string&)>& measure)
{
    if (text.empty())
        return text;
    if (measure(text) + offset <= width)
        return text;
    static const std::string kEllipsis = "...";
    const int ellipsis = measure(kEllipsis);
    std::string cut = text;
    // At 10 pixels a character, "abcdef" in width 50 with offset 0 becomes "a...", since "ab..."
    // is exactly 50 and the test is strict.
    while (cut.size() > 1) {
        cut.pop_back();
        if (measure(cut) + ellipsis + offset < width)
            break;
    }
    return cut + kEllipsis;
}

// The tree grid's rules that need no window: where its lines and expand
// boxes lie, the order of siblings, which drops are allowed, and how a
// label is cut to a width. The grid (CSuperGridCtrl) draws and decides
// with these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The expand box of a node at level n in a row: centre, corners, size.
// half = W / 2; the box is (half + 3) x (H / 2 + 3) around
// (n * W + L - half, T + (B - H - T) / 2 + half).
struct CExpandBox {
    int centreX;
    int centreY;
    int left;
    int top;
    int width;
    int height;
    bool Contains(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
};
CExpandBox ExpandBoxAt(int level, int imageWidth, int imageHeight, int rowLeft, int rowTop, int rowBottom);

// The x of the vertical tree line of level h, and the y of a row's
// horizontal line (the box's centre line).
int TreeLineX(int level, int imageWidth, int rowLeft);
int TreeLineY(int imageWidth, int imageHeight, int rowTop, int rowBottom);

// Sibling order: folders first, then everything else, each group in byte
// order of its texts (capitals before small letters).
bool SiblingLess(bool aFolder, const char* a, bool bFolder, const char* b);

// Which root a node lies under, as the drop rules see it.
enum class TreeRootKind { kUser, kLan, kRegServer, kOther };

// Whether a node of the given kind may move from under root rs to under
// root rt. threeRoots: the tree kind is one with all three roots.
bool DropAllowed(bool threeRoots, bool sourceIsFolder, TreeRootKind rs, TreeRootKind rt);

// The text cut to width: whole when its width plus offset fits; else
// characters dropped from the end until the rest plus "..." plus offset is
// narrower than width, or one character is left, and "..." appended. An
// empty text stays empty. measure gives a text's width in pixels.
std::string TrimTextToWidth(const std::string& text, int width, int offset,
                            const std::function<int(const std::string&)>& measure);

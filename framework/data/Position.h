// POSITION: an opaque place in a list or map, null past the end.
#pragma once

struct CollectionPositionTag;
using POSITION = CollectionPositionTag*;

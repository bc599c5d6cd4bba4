// How much of the picture a layout's seams cut through. Where a strip lies on another it stands one slab higher,
// so from the play camera's slant it shows a little further up the screen than the strip beside it: a seam
// across plain sky is never seen, one across a basket breaks the basket in two.
#pragma once

#include <vector>

#include "maker/images.h"
#include "maker/layout.h"

namespace rulo::maker {

// Mean colour step (0 to 1 per channel) across the seams between neighbouring strips as opened in order, for
// the shift of one slab's step seen at the play camera's slant.
double SeamDetail(const Layout& layout, const Image& fitted, const Picture& picture);

// Of layouts that are all playable and of nearly the same difficulty, the one whose seams cut the least detail.
const Layout& QuietestSeams(const std::vector<Layout>& layouts, const Image& fitted, const Picture& picture);

}  // namespace rulo::maker

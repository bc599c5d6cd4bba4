// The levels' pictures, each 4 x 6 units centred on the origin, and the shapes their silhouettes outline.
#pragma once

#include "picture.h"

namespace make_pictures {

Color Scene01(Vec2 p);  // a house and a tree on green hills under a sunny sky
bool Scene01Silhouette(Vec2 p);
Color Scene02(Vec2 p);  // a sailing boat on the sea at sunset
bool Scene02Silhouette(Vec2 p);
Color Scene03(Vec2 p);  // a rocket over a city at night
bool Scene03Silhouette(Vec2 p);

}  // namespace make_pictures

// The completion reveal of the full picture. Placeholder until the reveal lands: the handler
// exists so that the picture can subscribe to the hub; it does nothing yet.
#include "puzzle/full_sprite_cont.h"

namespace rulo {

void FullSpriteCont::GameComplete() {}

}  // namespace rulo

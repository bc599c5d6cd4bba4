/*
 * Looks up the running platform's identifier in a list filled from scene data and sets the
 * object's active state once, at creation.
 */
#include "core/activate_if_platform.h"

#include <algorithm>

#include "core/runtime_platform_utility.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<ActivateIfPlatform> kRegistration("ActivateIfPlatform",
                                                              [](FieldTable<ActivateIfPlatform>& f) {
                                                                f.Add("platforms", &ActivateIfPlatform::platforms);
                                                              });

}  // namespace

void ActivateIfPlatform::OnCreated() {
  const std::string current = RuntimePlatformUtility::GetPlatform();
  // The match is exact and case-sensitive; an empty list matches nothing, so the object is then
  // switched off everywhere.
  Object().SetActive(std::find(platforms.begin(), platforms.end(), current) != platforms.end());
}

}  // namespace rulo

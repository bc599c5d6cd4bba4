/*
 * Subscribes to the shared FeedbackMoments::Raised event while shown, so MomentRaised is called
 * for other moments too and has to drop those that differ from its own.
 */
#include "economy/moment_binding.h"

#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<MomentBinding> kRegistration("MomentBinding", [](FieldTable<MomentBinding>& f) {
  f.AddEnum("moment", &MomentBinding::moment, MomentNames());
  f.Add("onMoment", &MomentBinding::onMoment);
});

}  // namespace

void MomentBinding::OnShown() { SubscribeWhileShown(FeedbackMoments::Raised, &MomentBinding::MomentRaised); }

void MomentBinding::MomentRaised(Moment raised, float value) {
  if (raised == moment) onMoment.Invoke(value);
}

}  // namespace rulo

/*
 * Loads the unlockable items from a JSON file into a shared UnlockSystemData and registers that
 * loader under "json". The loader works in stages: it parses the file, refuses unknown keys,
 * requires a non-empty list, then reads and checks the items one by one. Errors go through one
 * ParseContext, and the Step objects mark which key is being read while they are in scope.
 */
#include "core/m_data.h"

#include <nlohmann/json.hpp>

#include "core/manager_lookup.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/render/render_fields.h"

namespace rulo {
namespace {

const ComponentRegistration<M_Data> kRegistration("M_Data", [](FieldTable<M_Data>& f) {
  f.Add("UnlockSystemData", &M_Data::UnlockSystemData);
});


std::shared_ptr<UnlockSystemData> LoadUnlockSystemData(Content& content, const std::string& file) {
  static const FieldTable<UnlockAssets> itemTable = [] {
    FieldTable<UnlockAssets> t;
    t.Add("UnlockLevelCount", &UnlockAssets::UnlockLevelCount);
    t.Add("UnlockStrokeSprite", &UnlockAssets::UnlockStrokeSprite);
    t.Add("UnlockColourfulSprite", &UnlockAssets::UnlockColourfulSprite);
    return t;
  }();
  const Json document = Content::ParseJson(ReadBoundedFile(file, kMaxJsonBytes, "a content file"), file);
  ParseContext context(content, file);
  if (!document.is_object()) context.Fail("an object {\"UnlockAssets\": [...]}", document);
  // Unknown keys are refused first, so a misspelt list name is reported by that name and not as a
  // missing list.
  for (const auto& [key, value] : document.items())
    if (key != "UnlockAssets") {
      ParseContext::Step step(context, key);
      context.FailWith("a field of UnlockSystemData (UnlockAssets)", "\"" + key + "\"");
    }
  auto data = std::make_shared<UnlockSystemData>();
  ParseContext::Step list(context, "UnlockAssets");
  const auto items = document.find("UnlockAssets");
  // The loop below dereferences items, so it relies on FailWith not returning.
  if (items == document.end() || !items->is_array() || items->empty())
    context.FailWith("at least one unlockable item in UnlockAssets",
                     items == document.end() ? "no UnlockAssets" : items->is_array() ? "an empty list" : items->dump());
  const BuildScope none(nullptr);
  data::ForEachElement(*items, context, [&](const Json& item) {
    const auto fields = itemTable.List().Read(item, context, "UnlockAssets");
    UnlockAssets record;
    // Reading an item yields a list of setters, which then fill a fresh record whose count starts
    // at 1.
    for (const auto& f : fields) f(&record, none);
    if (record.UnlockLevelCount < 1) {
      ParseContext::Step count(context, "UnlockLevelCount");
      context.FailWith("an UnlockLevelCount of at least 1", std::to_string(record.UnlockLevelCount));
    }
    data->UnlockAssets.push_back(std::move(record));
  });
  return data;
}

const AssetLoaderRegistration<UnlockSystemData> kLoader("json", &LoadUnlockSystemData);

}  // namespace

M_Data* M_Data::I() { return LookUpManager(II, "M_Data", WhenMissing::SetupError); }

}  // namespace rulo

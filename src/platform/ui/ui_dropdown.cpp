/*
 * Keeps a chosen index into a list of options and builds the pop-up list from scratch each time it
 * opens. Show creates two objects, a blocker under the topmost layer and the list under the
 * drop-down, and Hide destroys both. A click on an item closes the list and then sets the value,
 * which refreshes the caption and notifies listeners if the index changed.
 */
#include "platform/ui/ui_dropdown.h"

#include <algorithm>

#include "platform/ui/ui_button.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_rect.h"

namespace rulo {
namespace {

const ComponentRegistration<UiDropdown> kRegistration("UiDropdown", &UiDropdown::Describe);

// Above every screen: the list, and under it the blocker that closes it.
constexpr int kBlockerOrder = 30000;
constexpr int kListOrder = 30001;

UiRect* AddRect(GameObject& object, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 sizeDelta) {
  UiRect* rect = object.AddComponent<UiRect>();
  rect->SetAnchors(anchorMin, anchorMax);
  rect->SetPivot(pivot);
  rect->SetSizeDelta(sizeDelta);
  rect->SetAnchoredPosition(position);
  return rect;
}

void AddLayer(GameObject& object, int order) {
  UiCanvas* canvas = object.AddComponent<UiCanvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = order;
}

// Keeps overwriting the result while walking up, so the topmost layer is returned, not the
// nearest; null if there is none.
GameObject* RootLayerOf(GameObject& object) {
  GameObject* root = nullptr;
  for (GameObject* o = &object; o; o = o->Parent())
    if (o->GetComponent<UiCanvas>()) root = o;
  return root;
}

}  // namespace

void UiDropdown::Describe(FieldTable<UiDropdown>& f) {
  f.Add("interactable", &UiDropdown::interactable);
  f.Add("options", &UiDropdown::options);
  f.Add("value", &UiDropdown::value_);
  f.Add("captionText", &UiDropdown::captionText);
  f.Add("itemHeight", &UiDropdown::itemHeight);
  f.Add("listColor", &UiDropdown::listColor);
  f.Add("itemColor", &UiDropdown::itemColor);
  f.Add("selectedColor", &UiDropdown::selectedColor);
  f.Add("itemTextColor", &UiDropdown::itemTextColor);
  f.Add("onValueChanged", &UiDropdown::onValueChanged);
}

void UiDropdown::OnCreated() {
  // The value comes from scene data and may lie outside the options.
  value_ = Clamped(value_);
  RefreshShownValue();
}

// The blocker is not a child of the drop-down, so without this it would stay and go on covering
// the screen.
void UiDropdown::OnHidden() { Hide(); }

// With no options the index is 0, which points at nothing, so readers must still check the size.
int UiDropdown::Clamped(int value) const {
  if (options.empty()) return 0;
  return std::clamp(value, 0, static_cast<int>(options.size()) - 1);
}

void UiDropdown::SetValueWithoutNotify(int value) {
  value_ = Clamped(value);
  RefreshShownValue();
}

void UiDropdown::SetValue(int value) {
  const int before = value_;
  SetValueWithoutNotify(value);
  // Compares after clamping: with three options and value 2, setting 9 ends at 2 again and sends
  // no event.
  if (value_ != before) onValueChanged.Invoke(value_);
}

void UiDropdown::AddOptions(const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  // The index stays, but its text can change: index 0 of an empty list shows nothing until the
  // first option arrives.
  RefreshShownValue();
}

// Sends no event, even if the index moves to 0.
void UiDropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void UiDropdown::RefreshShownValue() {
  // The options are public and can shrink without the index being clamped, hence the bound check.
  if (UiLabel* caption = captionText.Get())
    caption->SetText(value_ < static_cast<int>(options.size()) ? options[value_] : std::string());
}

bool UiDropdown::IsOpen() const { return static_cast<bool>(list_) && list_->ActiveSelf(); }

void UiDropdown::OnPointerClick(const UiPointerData&) {
  if (IsOpen())
    Hide();
  else
    Show();
}

void UiDropdown::Show() {
  if (IsOpen() || !IsActiveAndEnabled()) return;
  Engine& engine = GetEngine();
  GameObject* root = RootLayerOf(Object());
  if (!root) return;

  // A clear cover over the whole screen takes the click that closes the list.
  GameObject* blocker = engine.CreateObject("Dropdown Blocker", root);
  AddLayer(*blocker, kBlockerOrder);
  AddRect(*blocker, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  blocker->AddComponent<UiImage>()->color = {0, 0, 0, 0};
  // The blocker hangs under the root layer and can outlive the drop-down, so the handle is tested
  // before this is used.
  blocker->AddComponent<UiButton>()->onClick.AddListener([this, self = Handle<UiDropdown>(this)] {
    if (self) Hide();
  });
  blocker_ = Handle<GameObject>(blocker);

  GameObject* list = engine.CreateObject("Dropdown List", &Object());
  AddLayer(*list, kListOrder);
  const float height = itemHeight * static_cast<float>(options.size());
  // Anchored to the drop-down's bottom edge with the pivot at its own top, so it spans the full
  // width and hangs down. Five options of height 40 make it 200 high.
  UiRect* listRect = AddRect(*list, {0, 0}, {1, 0}, {0.5f, 1}, {0, 0}, {0, height});
  // No room below (a picker at the bottom of the screen): the list opens upwards.
  if (const UiCanvas* layer = root->GetComponent<UiCanvas>(); listRect->PixelRect().y < layer->PixelRect().y) {
    // The y of a pixel rect is its bottom edge. At scale 1, a drop-down whose bottom is at 100
    // puts a 200-high list at -100, below a screen that starts at 0, so anchors and pivot are
    // swapped to stand the list on the top edge.
    listRect->SetAnchors({0, 1}, {1, 1});
    listRect->SetPivot({0.5f, 0});
    listRect->SetAnchoredPosition({0, 0});
  }
  list->AddComponent<UiImage>()->color = listColor;
  const UiLabel* caption = captionText.Get();
  for (std::size_t i = 0; i < options.size(); ++i) {
    GameObject* item = engine.CreateObject("Item " + std::to_string(i) + ": " + options[i], list);
    // Items stack down from the list's top: with height 40, item 2 starts 80 below it.
    AddRect(*item, {0, 1}, {1, 1}, {0.5f, 1}, {0, -itemHeight * static_cast<float>(i)}, {0, itemHeight});
    item->AddComponent<UiImage>()->color = static_cast<int>(i) == value_ ? selectedColor : itemColor;
    const int index = static_cast<int>(i);
    item->AddComponent<UiButton>()->onClick.AddListener([this, self = Handle<UiDropdown>(this), index] {
      if (!self) return;
      // Closing comes first, so listeners to the value change find the list closed.
      Hide();
      SetValue(index);
    });
    GameObject* text = engine.CreateObject("Item Label", item);
    AddRect(*text, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-24, 0});
    UiLabel* label = text->AddComponent<UiLabel>();
    label->SetText(options[i]);
    label->color = itemTextColor;
    label->wrap = false;
    // Item text follows the caption's font, size and alignment; without a caption the label keeps
    // its defaults.
    if (caption) {
      label->font = caption->font;
      label->fontSize = caption->fontSize;
      label->alignH = caption->alignH;
    }
  }
  list_ = Handle<GameObject>(list);
}

// Can be called when nothing is open, as empty handles are skipped. Each part is deactivated
// before Destroy, so it is switched off whenever the removal itself happens, and the reset handle
// makes IsOpen false at once.
void UiDropdown::Hide() {
  for (Handle<GameObject>* part : {&list_, &blocker_}) {
    if (GameObject* object = part->Get()) {
      object->SetActive(false);
      GetEngine().Destroy(object);
    }
    part->Reset();
  }
}

// Follows the order of the list's children, which Show creates in option order; empty while
// closed.
std::vector<GameObject*> UiDropdown::Items() const {
  std::vector<GameObject*> items;
  if (GameObject* list = list_.Get())
    for (GameObject* child : list->Children()) items.push_back(child);
  return items;
}

}  // namespace rulo

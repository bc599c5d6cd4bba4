// The UI toolkit: layers and their scaler, rect layout, layout groups, images, labels, group visibility, buttons,
// sliders, drop-downs, pointer routing, the animation player and UI tweens. See docs/ui.md.
#pragma once

#include "platform/ui/ui_animation.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_draw_list.h"
#include "platform/ui/ui_dropdown.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_graphic.h"
#include "platform/ui/ui_group.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_layout_group.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_safe_area.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_tween.h"

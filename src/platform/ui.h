// The UI toolkit: layers and their scaler, rect layout, images, labels, group visibility, buttons,
// sliders, drop-downs, pointer routing, the animation player and UI tweens. See docs/ui.md.
#pragma once

#include "platform/ui_animation.h"
#include "platform/ui_button.h"
#include "platform/ui_canvas.h"
#include "platform/ui_draw_list.h"
#include "platform/ui_dropdown.h"
#include "platform/ui_event.h"
#include "platform/ui_graphic.h"
#include "platform/ui_group.h"
#include "platform/ui_image.h"
#include "platform/ui_label.h"
#include "platform/ui_rect.h"
#include "platform/ui_slider.h"
#include "platform/ui_system.h"
#include "platform/ui_tween.h"

/*
 * Registers the plain screens for scene data, each with just the template settings that
 * DescribeScreen adds.
 */
#include "ui/simple_screens.h"

#include "ui/screen_registration.h"

namespace rulo {
namespace {

// Each name here is the same text the class returns from TypeName(); a new plain screen needs its
// own line with a matching name.
const ComponentRegistration<MainMenuScreen> kMainMenu("MainMenuScreen", DescribeScreen<MainMenuScreen>);
const ComponentRegistration<GameScreen> kGame("GameScreen", DescribeScreen<GameScreen>);
const ComponentRegistration<FailMenuScreen> kFailMenu("FailMenuScreen", DescribeScreen<FailMenuScreen>);
const ComponentRegistration<CompleteMenuScreen> kCompleteMenu("CompleteMenuScreen", DescribeScreen<CompleteMenuScreen>);
const ComponentRegistration<SettingsScreen> kSettings("SettingsScreen", DescribeScreen<SettingsScreen>);
const ComponentRegistration<SettingsShop> kShop("SettingsShop", DescribeScreen<SettingsShop>);
const ComponentRegistration<EmptyScreen> kEmpty("EmptyScreen", DescribeScreen<EmptyScreen>);

}  // namespace
}  // namespace rulo

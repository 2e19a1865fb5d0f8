#pragma once
// The app's screens as the engine knows them: the start-up screen "SceneCustomCode" (build index
// 0) and the main screen (build index 1).
namespace engine { class Engine; }

namespace screens
{
inline constexpr const char* startupScreenName = "SceneCustomCode";
inline constexpr const char* mainScreenName = "Main";

void registerScreens (engine::Engine& engine);
} // namespace screens

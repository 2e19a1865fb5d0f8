#pragma once
// The recording subsystem on the main screen: attaches the mix recorder and the recording control
// to the camera object, the recordings list, the demo list and the tabs to the panel's objects,
// the record and open buttons, and sets their editor fields (links, textures, demo clips, the
// row template).
namespace engine { class Screen; }

namespace screens
{
// Call at the end of the main screen's builder, once its objects exist. Objects the screen lacks
// are skipped, except the camera object, which is made if missing (the recorder must exist).
void attachRecording (engine::Screen& screen);
} // namespace screens

#pragma once
// Back navigation, the message overlay and the user track pads on the main screen: attaches
// `BackButton` to the UI root, `Messenger` to the overlay "Messenger" (its text is "Message"),
// and an `iTunes` component to each user track pad ("L1", "L2"), with the file browser's template
// and its root.
namespace engine { class Screen; }

namespace screens
{
// Call at the end of the main screen's builder, once its objects exist. Objects the screen lacks
// are skipped.
void attachTracks (engine::Screen& screen);
} // namespace screens

// JUCE module sources are added to this target by the JUCE CMake modules.

#pragma once

// The environment variable that tells the preloaded frame counter which
// counter file to add each buffer swap to.
constexpr const char* frameCounterVariable = "KORVANDI_FRAME_COUNTER";

#pragma once
// Time codes shown across the application.

#include <string>

namespace pelmora {

// m:ss below one hour, h:mm:ss from one hour on; negative or not-a-number counts as 0.
std::string formatTimecode(double seconds);
// m:ss.ff (or h:mm:ss.ff): the frame within the second after the point; fps below 1 counts as 1.
std::string formatTimecodeFrames(double seconds, int fps);

}  // namespace pelmora

// Bringing the engine up: power, working speed, revision, parameters.
#pragma once

namespace vyn {

// Powers the engine, brings it and the port to 115200, reads its revision and
// uploads the parameters. True with the engine up; false with it powered off
// again and the port's speed back at 9600.
bool MdlBringUp();

}  // namespace vyn

#pragma once

namespace velkin {

// The program: the GUI toolkit, the portrait request, the one controller and its init, then
// the shell. Gives the exit status; a failure before the window exists is written to
// standard error and gives a non-zero status.
int runProgram(int argc, char* argv[]);

} // namespace velkin

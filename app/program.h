#pragma once

// Shows the main window and runs the event loop until the main window has closed.
int runProgram();

#pragma once

#include <functional>

// Runs one handler started by a click, a timer or a link event. An error of the link layers
// thrown inside it ends the handler and is shown in an error box; the program goes on.
void dispatch(const std::function<void()>& handler);
